# CMake package of the PhoneAPI64 SDK.
#
# Typical usage:
#   find_package(PhoneAPI64 10 CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE PhoneAPI64::PhoneAPI64)
#   # PhoneAPI64.dll must sit beside the program when it runs:
#   add_custom_command(TARGET app POST_BUILD
#     COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_RUNTIME_DLLS:app> $<TARGET_FILE_DIR:app>
#     COMMAND_EXPAND_LISTS)
#
# Provides:
#   PhoneAPI64::PhoneAPI64   the DLL (bin/PhoneAPI64.dll), its header folder and the import
#                            library of the consumer's flavour: lib/PhoneAPI64.lib for
#                            MSVC's ABI (cl, clang-cl, clang for *-windows-msvc),
#                            lib/libPhoneAPI64.dll.a for MinGW
#   PhoneAPI64::phonectl     the command-line client (imported executable)
#   PhoneAPI64::siminstall   points the registry at the SDK's simulated service libraries
#   PhoneAPI64_SIMULATOR_DIR the folder of the simulated service libraries and the default
#                            world
#
# Every path is found from this file's own place (<SDK>/lib/cmake/PhoneAPI64/), so the SDK
# works wherever it is unpacked. The library itself imports only system DLLs, so the
# target carries no further dependencies.

get_filename_component(_phoneapi_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT WIN32)
  set(PhoneAPI64_FOUND FALSE)
  set(PhoneAPI64_NOT_FOUND_MESSAGE
      "PhoneAPI64 is a library for 64-bit Windows; configure the project for Windows (MSVC or a MinGW-w64 toolchain).")
  unset(_phoneapi_prefix)
  return()
endif()

if(MSVC OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC")
  set(_phoneapi_implib lib/PhoneAPI64.lib)
else()
  set(_phoneapi_implib lib/libPhoneAPI64.dll.a)
endif()

# An SDK with a file missing is reported here, not by a compiler or linker error later.
foreach(_phoneapi_file include/phoneapi.h bin/PhoneAPI64.dll ${_phoneapi_implib} bin/phonectl.exe
                       sim/siminstall.exe)
  if(NOT EXISTS "${_phoneapi_prefix}/${_phoneapi_file}")
    set(PhoneAPI64_FOUND FALSE)
    set(PhoneAPI64_NOT_FOUND_MESSAGE
        "The PhoneAPI64 SDK in ${_phoneapi_prefix} is incomplete: ${_phoneapi_file} is missing.")
    unset(_phoneapi_file)
    unset(_phoneapi_implib)
    unset(_phoneapi_prefix)
    return()
  endif()
endforeach()

if(NOT TARGET PhoneAPI64::PhoneAPI64)
  add_library(PhoneAPI64::PhoneAPI64 SHARED IMPORTED)
  set_target_properties(PhoneAPI64::PhoneAPI64 PROPERTIES
    IMPORTED_LOCATION "${_phoneapi_prefix}/bin/PhoneAPI64.dll"
    IMPORTED_IMPLIB "${_phoneapi_prefix}/${_phoneapi_implib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_phoneapi_prefix}/include")
endif()
foreach(_phoneapi_tool phonectl:bin/phonectl.exe siminstall:sim/siminstall.exe)
  string(REPLACE ":" ";" _phoneapi_tool "${_phoneapi_tool}")
  list(GET _phoneapi_tool 0 _phoneapi_name)
  list(GET _phoneapi_tool 1 _phoneapi_path)
  if(NOT TARGET PhoneAPI64::${_phoneapi_name})
    add_executable(PhoneAPI64::${_phoneapi_name} IMPORTED)
    set_target_properties(PhoneAPI64::${_phoneapi_name} PROPERTIES IMPORTED_LOCATION "${_phoneapi_prefix}/${_phoneapi_path}")
  endif()
endforeach()
set(PhoneAPI64_SIMULATOR_DIR "${_phoneapi_prefix}/sim")

unset(_phoneapi_tool)
unset(_phoneapi_name)
unset(_phoneapi_path)
unset(_phoneapi_file)
unset(_phoneapi_implib)
unset(_phoneapi_prefix)
