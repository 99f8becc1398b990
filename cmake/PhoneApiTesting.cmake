include(GoogleTest)

# phoneapi_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#                    [RESOURCE_LOCK <names...>] [RUN_SERIAL])
# Builds one GoogleTest program into bin/ and registers each of its tests with CTest.
# Tests that write the registry take RESOURCE_LOCK registry; tests that signal the
# system-wide unload/reload events (seen by every process of the Wine server) are
# RUN_SERIAL.
function(phoneapi_add_gtest name)
  cmake_parse_arguments(T "RUN_SERIAL" "" "SOURCES;LIBS;LABELS;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Every test sees the shared test support and the simulator's control interface.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/tests/support
                             ${PROJECT_SOURCE_DIR}/sim/include)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  set(props TIMEOUT 120)
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  if(T_RUN_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    PROPERTIES ${props})
endfunction()

# phoneapi_add_readme_example(<target> <intro>)
# Builds the first C++ block of README.md after the text <intro> as the program <target>,
# an ordinary client of the DLL, taken from the README at configure time so that the
# example keeps working as it is written.
function(phoneapi_add_readme_example target intro)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
  file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
  string(FIND "${readme}" "${intro}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md: the example after \"${intro}\" is missing")
  endif()
  string(SUBSTRING "${readme}" ${at} -1 readme)
  string(FIND "${readme}" "```cpp\n" open)
  math(EXPR open "${open} + 7")
  string(SUBSTRING "${readme}" ${open} -1 readme)
  string(FIND "${readme}" "```" close)
  string(SUBSTRING "${readme}" 0 ${close} example)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp "${example}")
  add_executable(${target} ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${target} PRIVATE PhoneAPI64)
endfunction()
