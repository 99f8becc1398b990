# phoneapi_target_conventions(<target> [<extra definitions>...])
# The compile settings every Windows module of the project shares (the library, the
# simulator, the tools): a lean windows.h without min/max macros, and the warnings, set
# here once. Compiler-specific flags only for GCC-style drivers.
function(phoneapi_target_conventions target)
  target_compile_definitions(${target} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX ${ARGN})
  if(NOT MSVC)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  endif()
endfunction()
