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
