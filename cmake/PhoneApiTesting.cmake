include(GoogleTest)

# How the tests run: every test under Wine takes a prefix of the build tree's test pool
# (cmake/wine-test-prefix.sh, <build>/wineprefixes/): a test that writes the registry, or
# signals every process of its Wine server, has a prefix and a server of its own for its
# run (OWN_PREFIX); the others share a few. So tests that need different registry
# contents run side by side instead of one after another.
#
# `./run test` gives CTest sixteen slots per CPU (PHONEAPI_TEST_SLOTS_PER_CPU) and sixteen
# more, and a test takes as many as the CPU it uses: half a CPU by default, about what a
# test here uses (it waits for Wine's server, for a second process or for a time-out the
# rest of the time); CPUS <n> for a test that keeps n CPUs busy. A test that mostly sleeps
# through a long wait (the library's 30-second stop time-out) takes one slot, from the
# sixteen on top of the CPUs' own, and starts before the others, since it is the longest:
# a test whose suite name ends in "Slow", or whose name matches a SLOW pattern of its
# program.
set(PHONEAPI_TEST_SLOTS_PER_CPU 16)
set(PHONEAPI_TEST_POOL ${CMAKE_BINARY_DIR}/wineprefixes)
set(PHONEAPI_TEST_PREFIX_RUNNER ${PROJECT_SOURCE_DIR}/cmake/wine-test-prefix.sh)

# The compile settings of every test program: no optimization of the tests' own code (it
# compiles in half the time; the library's code they link is built as the library is),
# and one precompiled header of what the tests include most, made once and used by all.
set(PHONEAPI_TEST_PCH_HEADERS
  <windows.h> <objbase.h> <oleauto.h> <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <cstdio> <cstring> <functional>
  <memory> <mutex> <string> <thread> <vector>)

# Unoptimized code keeps every inline function it uses, and libstdc++ (built by MinGW's
# GCC) defines std::type_info::operator== out of line: the tests call that one, as GCC
# itself does on this target, instead of a second copy of their own.
function(phoneapi_test_compile_settings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O0 -D__GXX_TYPEINFO_EQUALITY_INLINE=0>)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/tests/support
                             ${PROJECT_SOURCE_DIR}/sim/include)
  # The precompiled header names GoogleTest's headers, and clang looks every include up
  # even when the precompiled header already holds it: programs that link no GoogleTest
  # (the fuzzers, the storms) need its folders all the same.
  target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:gtest,INTERFACE_INCLUDE_DIRECTORIES>
                             $<TARGET_PROPERTY:gmock,INTERFACE_INCLUDE_DIRECTORIES>)
endfunction()

add_library(phoneapi_test_pch STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
phoneapi_test_compile_settings(phoneapi_test_pch)
target_link_libraries(phoneapi_test_pch PRIVATE GTest::gtest GTest::gmock)
target_precompile_headers(phoneapi_test_pch PRIVATE ${PHONEAPI_TEST_PCH_HEADERS})

# The main of every GoogleTest program (tests/support/test_main.cpp): the tests run under
# the crash guard (tests/support/crash_guard.h), so that a crash on any thread or a corrupt
# heap fails the program, which GoogleTest's own main under Wine does not ensure.
add_library(phoneapi_test_main STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
phoneapi_test_compile_settings(phoneapi_test_main)
target_link_libraries(phoneapi_test_main PUBLIC GTest::gtest GTest::gmock)

# phoneapi_test_program(<target>)
# A test program's compile settings and the shared precompiled header (C++ only; a C
# source of the program compiles without). A program with compile definitions of its own
# (which change what the headers mean) makes its own.
function(phoneapi_test_program target)
  phoneapi_test_compile_settings(${target})
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.c$")
  if(sources)
    set_source_files_properties(${sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  if(definitions)
    target_precompile_headers(${target} PRIVATE ${PHONEAPI_TEST_PCH_HEADERS})
  else()
    target_precompile_headers(${target} REUSE_FROM phoneapi_test_pch)
  endif()
endfunction()

# Sets <out> to the slots of a test that keeps `cpus` CPUs busy (half a CPU when empty).
function(phoneapi_test_slots out cpus)
  if(cpus)
    math(EXPR slots "${PHONEAPI_TEST_SLOTS_PER_CPU} * ${cpus}")
  else()
    math(EXPR slots "${PHONEAPI_TEST_SLOTS_PER_CPU} / 2")
  endif()
  set(${out} ${slots} PARENT_SCOPE)
endfunction()

# Sets <out> to the CTest properties of a test that runs Windows programs: the kind of
# prefix it takes (one value, so that it survives being passed on as a list) and its
# slots.
function(phoneapi_wine_test_properties out own cpus)
  set(kind shared)
  if(own)
    set(kind own)
  endif()
  phoneapi_test_slots(slots "${cpus}")
  set(${out} ENVIRONMENT "PHONEAPI_TEST_PREFIX=${kind}:${PHONEAPI_TEST_POOL}" PROCESSORS ${slots} PARENT_SCOPE)
endfunction()

# phoneapi_test_properties(<test> [HOST] [OWN_PREFIX] [CPUS <n> | SLOW] [TIMEOUT <seconds>])
# The properties of a test added with add_test. SLOW: it mostly sleeps through a long
# wait. HOST: a script that runs on the build host only. Otherwise it runs Windows
# programs: a test whose command is a Windows
# program (run by the emulator) takes its prefix by itself; a host command that runs
# several of them starts with ${PHONEAPI_TEST_PREFIX_RUNNER}, so that all of them run in
# the one prefix it takes.
function(phoneapi_test_properties test)
  cmake_parse_arguments(P "HOST;OWN_PREFIX;SLOW" "CPUS;TIMEOUT" "" ${ARGN})
  if(NOT P_TIMEOUT)
    set(P_TIMEOUT 120)
  endif()
  if(P_HOST)
    phoneapi_test_slots(slots "${P_CPUS}")
    set(properties PROCESSORS ${slots})
  else()
    phoneapi_wine_test_properties(properties "${P_OWN_PREFIX}" "${P_CPUS}")
  endif()
  if(P_SLOW)
    list(APPEND properties COST 1000 PROCESSORS 1)
  endif()
  set_tests_properties(${test} PROPERTIES TIMEOUT ${P_TIMEOUT} ${properties})
endfunction()

# phoneapi_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#                    [OWN_PREFIX] [CPUS <n>] [SLOW <patterns...>])
# Builds one GoogleTest program into bin/ and registers each of its tests with CTest,
# listed by the program itself right after it is linked (under Wine, in the tree's own
# prefix: the programs are listed side by side during the build, not one after another
# when CTest starts). OWN_PREFIX: the tests write the registry or signal every process of
# their Wine server. SLOW: regular expressions of the names of tests that mostly sleep
# through a long wait, beside the suites whose name ends in "Slow".
function(phoneapi_add_gtest name)
  cmake_parse_arguments(T "OWN_PREFIX" "CPUS" "SOURCES;LIBS;LABELS;SLOW" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  phoneapi_test_program(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} phoneapi_test_main GTest::gtest GTest::gmock)
  phoneapi_wine_test_properties(properties "${T_OWN_PREFIX}" "${T_CPUS}")
  list(APPEND properties TIMEOUT 120)
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE POST_BUILD
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    TEST_LIST ${name}_TESTS
    PROPERTIES ${properties})
  # Read by CTest after the program's list of tests: the slow ones start first.
  set(slow "^[A-Za-z0-9_]*Slow[.]" ${T_SLOW})
  list(JOIN slow "|" slow)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_slow_tests.cmake)
  file(WRITE ${file} "foreach(test IN LISTS ${name}_TESTS)
  if(test MATCHES [==[${slow}]==])
    set_tests_properties(\"\${test}\" PROPERTIES COST 1000 PROCESSORS 1)
  endif()
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# phoneapi_add_readme_example(<target> <intro>)
# Builds the first C++ block of README.md after the text <intro> as the program <target>,
# an ordinary client of the DLL, taken from the README at configure time so that the
# example keeps working as it is written.
function(phoneapi_add_readme_example target intro)
  phoneapi_markdown_block(example ${PROJECT_SOURCE_DIR}/README.md "${intro}" cpp)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp "${example}")
  add_executable(${target} ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${target} PRIVATE PhoneAPI64)
endfunction()
