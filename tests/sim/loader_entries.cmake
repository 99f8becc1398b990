# The two header-only loaders of simphone.dll (C++ and C) resolve exactly the control
# functions simphone.h declares, so that neither misses one that is added later.
#   cmake -DINCLUDE_DIR=<sim/include> -P loader_entries.cmake
file(STRINGS ${INCLUDE_DIR}/simphone.h declared REGEX "^SIMPHONE_API .*sim_[a-z_]+\\(")
list(TRANSFORM declared REPLACE "^SIMPHONE_API .*sim_([a-z_]+)\\(.*" "\\1")
list(SORT declared)

file(READ ${INCLUDE_DIR}/simphone_loader.h cxx)
string(REGEX MATCH "#define SIMPHONE_FUNCTIONS\\(X\\)([^#]*)" ignored "${cxx}")
string(REGEX MATCHALL "X\\([a-z_]+\\)" cxxNames "${CMAKE_MATCH_1}")
list(TRANSFORM cxxNames REPLACE "X\\(([a-z_]+)\\)" "\\1")
list(SORT cxxNames)

file(STRINGS ${INCLUDE_DIR}/simphone_c_loader.h cEntries REGEX "\\{\"sim_[a-z_]+\", offsetof")
list(TRANSFORM cEntries REPLACE ".*\\{\"sim_([a-z_]+)\", offsetof\\(SimPhoneControl, ([a-z_]+)\\).*" "\\1=\\2")
set(cNames)
foreach(entry IN LISTS cEntries)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 exported)
  list(GET pair 1 member)
  if(NOT exported STREQUAL member)
    message(FATAL_ERROR "simphone_c_loader.h resolves sim_${exported} into the member ${member}")
  endif()
  list(APPEND cNames ${exported})
endforeach()
list(SORT cNames)

if(NOT cxxNames STREQUAL declared)
  message(FATAL_ERROR "simphone_loader.h resolves other functions than simphone.h declares.\n"
                      " simphone.h: ${declared}\n loader:     ${cxxNames}")
endif()
if(NOT cNames STREQUAL declared)
  message(FATAL_ERROR "simphone_c_loader.h resolves other functions than simphone.h declares.\n"
                      " simphone.h: ${declared}\n loader:     ${cNames}")
endif()
list(LENGTH declared count)
message(STATUS "both loaders resolve the ${count} control functions of simphone.h")
