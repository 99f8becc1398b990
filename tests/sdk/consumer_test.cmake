# The SDK as an application developer receives it: the zip made by CPack from this build
# tree is unpacked into a fresh folder, checked file by file, and a client project outside
# the source tree (consumer/) is configured against it with CMAKE_PREFIX_PATH, built with
# the project's cross toolchain (and with MinGW's GCC) and run under Wine against the SDK's
# own simulator; a second project (msvc_consumer/) builds clients for MSVC's ABI, its own
# and the repository's call-control clients (tests/msvc_client/), which link PhoneAPI64.lib.
# Any step that fails fails the test with what it printed.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DVERSION=... -DTOOLCHAIN=... -DGENERATOR=...
#         -DCPACK=... -DREADOBJ=... -DWINE_RUN=... -P consumer_test.cmake
cmake_minimum_required(VERSION 3.20)

set(work ${BUILD_DIR}/sdk_consumer)
set(here ${SOURCE_DIR}/tests/sdk)
set(name PhoneAPI64-${VERSION}-win64)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/unpacked)

# Runs one step with output to a file (a Wine process's helpers cannot hold a pipe open);
# a non-zero exit or a time-out ends the test. The output is left in `out`.
function(step label)
  cmake_parse_arguments(S "" "DIR;TIMEOUT" "COMMAND" ${ARGN})
  if(NOT S_DIR)
    set(S_DIR ${work})
  endif()
  if(NOT S_TIMEOUT)
    set(S_TIMEOUT 120)
  endif()
  set(log ${work}/step.log)
  execute_process(COMMAND ${S_COMMAND} WORKING_DIRECTORY ${S_DIR} TIMEOUT ${S_TIMEOUT}
                  OUTPUT_FILE ${log} ERROR_FILE ${log}.err RESULT_VARIABLE rc)
  file(READ ${log} text)
  file(READ ${log}.err errors)
  string(APPEND text "${errors}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${label} failed (${rc}):\n${text}")
  endif()
  message(STATUS "${label}: ok")
  set(out "${text}" PARENT_SCOPE)
endfunction()

# Windows' name of a host path (Wine's Z: drive is the host's root).
function(windows_path var path)
  string(REPLACE "/" "\\" path "${path}")
  set(${var} "Z:${path}" PARENT_SCOPE)
endfunction()

# ---- The zip, unpacked; CPack's staging folder removed so nothing can refer to it.
step("cpack" COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${work}/package)
if(NOT EXISTS ${work}/package/${name}.zip)
  message(FATAL_ERROR "CPack did not write ${name}.zip:\n${out}")
endif()
file(REMOVE_RECURSE ${work}/package/_CPack_Packages)
step("unpack" DIR ${work}/unpacked COMMAND ${CMAKE_COMMAND} -E tar xf ${work}/package/${name}.zip)
set(sdk ${work}/unpacked/${name})

# ---- Every file of the layout, and nothing else.
set(expected
  README.md
  bin/PhoneAPI64.dll bin/phonectl.exe
  include/phoneapi.h
  lib/PhoneAPI64.lib lib/libPhoneAPI64.dll.a
  lib/cmake/PhoneAPI64/PhoneAPI64Config.cmake lib/cmake/PhoneAPI64/PhoneAPI64ConfigVersion.cmake
  sim/KelAPI64.dll sim/QenAPI64.dll sim/TDMY_DXIFAPI.dll sim/simphone.dll sim/siminstall.exe
  sim/default_world.txt sim/README.md sim/include/simphone.h sim/include/simphone_loader.h)
foreach(licence LICENSE LICENSE.txt LICENSE.md COPYING)
  if(EXISTS ${SOURCE_DIR}/${licence})
    list(APPEND expected ${licence})
  endif()
endforeach()
file(GLOB_RECURSE found RELATIVE ${sdk} ${sdk}/*)
list(SORT expected)
list(SORT found)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "The SDK's files differ from its layout.\n expected: ${expected}\n found:    ${found}")
endif()
file(GLOB top RELATIVE ${work}/unpacked ${work}/unpacked/*)
if(NOT top STREQUAL name)
  message(FATAL_ERROR "The zip should hold one folder ${name}, not: ${top}")
endif()

# ---- The package's own files name no folder of the machine that made it.
foreach(file PhoneAPI64Config.cmake PhoneAPI64ConfigVersion.cmake)
  file(READ ${sdk}/lib/cmake/PhoneAPI64/${file} text)
  foreach(path ${BUILD_DIR} ${SOURCE_DIR} ${work})
    string(FIND "${text}" "${path}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} refers to ${path}: the package would not work where it is unpacked")
    endif()
  endforeach()
endforeach()
file(READ ${sdk}/README.md readme)
foreach(title "Using the SDK" "Using the library from a client")
  string(FIND "${readme}" "## ${title}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The SDK's README.md lacks the section \"${title}\"")
  endif()
endforeach()

# ---- The DLL: its exports at their ordinals, imports of system DLLs only, a version resource.
step("PE tables of the SDK's PhoneAPI64.dll" COMMAND ${CMAKE_COMMAND} -DREADOBJ=${READOBJ}
     -DDLL=${sdk}/bin/PhoneAPI64.dll -P ${SOURCE_DIR}/tests/client/check_pe_tables.cmake)
step("resources" COMMAND ${READOBJ} --coff-resources ${sdk}/bin/PhoneAPI64.dll)
if(NOT out MATCHES "VERSIONINFO")
  message(FATAL_ERROR "The SDK's PhoneAPI64.dll has no version resource:\n${out}")
endif()

# ---- The CMake package answers version requests: one major version is one interface version.
foreach(case "10:1" "10.0:1" "9:0" "11:0")
  string(REPLACE ":" ";" case "${case}")
  list(GET case 0 request)
  list(GET case 1 wanted)
  set(probe ${work}/probe-${request})
  step("find_package(PhoneAPI64 ${request})" COMMAND ${CMAKE_COMMAND} -S ${here}/version_probe -B ${probe}
       -G ${GENERATOR} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_PREFIX_PATH=${sdk} -DREQUEST=${request})
  if(wanted AND NOT out MATCHES "probe: found=1 version=${VERSION}")
    message(FATAL_ERROR "find_package(PhoneAPI64 ${request}) should find version ${VERSION}:\n${out}")
  elseif(NOT wanted AND NOT out MATCHES "probe: found=0")
    message(FATAL_ERROR "find_package(PhoneAPI64 ${request}) should find nothing:\n${out}")
  endif()
endforeach()

# ---- The client project, copied out of the source tree, configured and built against the
# SDK with the project's toolchain (clang) and with MinGW's GCC; both link libPhoneAPI64.dll.a.
file(COPY ${here}/consumer/ DESTINATION ${work}/consumer-src)
foreach(flavour clang:${TOOLCHAIN} gcc:${here}/toolchain-mingw-gcc.cmake)
  string(REPLACE ":" ";" flavour "${flavour}")
  list(GET flavour 0 compiler)
  list(GET flavour 1 toolchain)
  set(build ${work}/consumer-${compiler})
  step("configure the client against the SDK (${compiler})" COMMAND ${CMAKE_COMMAND} -S ${work}/consumer-src
       -B ${build} -G ${GENERATOR} -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_PREFIX_PATH=${sdk}
       -DCMAKE_BUILD_TYPE=Release)
  step("build the client (${compiler})" COMMAND ${CMAKE_COMMAND} --build ${build})
  file(READ ${build}/build.ninja ninja)
  if(NOT ninja MATCHES "${sdk}/lib/libPhoneAPI64.dll.a")
    message(FATAL_ERROR "The ${compiler}-built client was not linked with the SDK's libPhoneAPI64.dll.a")
  endif()
  if(NOT EXISTS ${build}/PhoneAPI64.dll)
    message(FATAL_ERROR "PhoneAPI64.dll was not copied beside the ${compiler}-built client's programs")
  endif()
endforeach()
file(STRINGS ${work}/consumer-clang/sdk_tools.txt tools)
foreach(tool siminstall=${sdk}/sim/siminstall.exe phonectl=${sdk}/bin/phonectl.exe simulator=${sdk}/sim)
  if(NOT tool IN_LIST tools)
    message(FATAL_ERROR "The package's ${tool} is not what it should be: ${tools}")
  endif()
endforeach()

# ---- A client for MSVC's ABI (clang for *-windows-msvc, lld-link) gets PhoneAPI64.lib.
file(COPY ${here}/msvc_consumer/ DESTINATION ${work}/msvc-src)
# The repository's call-control clients for MSVC's ABI, built against the SDK as well.
set(callClients)
set(callClientSources ${SOURCE_DIR}/tests/msvc_client)
if(EXISTS ${callClientSources})
  foreach(file call_client.cpp call_client.c call_client_support.h kernel32.def)
    if(NOT EXISTS ${callClientSources}/${file})
      message(FATAL_ERROR "tests/msvc_client has no ${file}: msvc_consumer/CMakeLists.txt must follow its files")
    endif()
    file(COPY ${callClientSources}/${file} DESTINATION ${work}/msvc-src/call_client)
  endforeach()
  set(callClients msvc_call_client_cpp msvc_call_client_c)
endif()
step("configure the MSVC-ABI client against the SDK" COMMAND ${CMAKE_COMMAND} -S ${work}/msvc-src
     -B ${work}/msvc-build -G ${GENERATOR} -DCMAKE_TOOLCHAIN_FILE=${work}/msvc-src/toolchain-clang-msvc.cmake
     -DCMAKE_PREFIX_PATH=${sdk} -DCMAKE_BUILD_TYPE=Release)
step("build the MSVC-ABI client" COMMAND ${CMAKE_COMMAND} --build ${work}/msvc-build)
file(READ ${work}/msvc-build/build.ninja ninja)
if(NOT ninja MATCHES "${sdk}/lib/PhoneAPI64.lib")
  message(FATAL_ERROR "The MSVC-ABI client was not linked with the SDK's PhoneAPI64.lib")
endif()

# ---- Run under Wine against the SDK's simulator, with a world of the test's own.
if(NOT DEFINED ENV{WINEPREFIX})
  set(ENV{WINEPREFIX} ${BUILD_DIR}/wineprefix)
endif()
windows_path(world ${here}/consumer/test_world.txt)
set(ENV{SIMPHONE_WORLD} "${world}")
windows_path(simulator ${sdk}/sim)
set(serial 990001000000017)
step("siminstall from the SDK" TIMEOUT 30 COMMAND ${WINE_RUN} ${sdk}/sim/siminstall.exe)
foreach(compiler clang gcc)
  step("phone_report (${compiler})" TIMEOUT 30
       COMMAND ${WINE_RUN} ${work}/consumer-${compiler}/phone_report.exe ${serial} ${simulator})
  foreach(line "interface version 10" "model K2, firmware KX1.04 build 118, address 02:4F:10:33:8A:C1"
               "battery 64 (1)" "operator Brightwave (901 70)" "the phone's wallpaper: C:\\Pictures\\harbour.jpg"
               "outstanding in the simulator: 0")
    string(FIND "${out}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "phone_report (${compiler}) did not print \"${line}\":\n${out}")
    endif()
  endforeach()
endforeach()
step("phone_level" TIMEOUT 30 COMMAND ${WINE_RUN} ${work}/consumer-clang/phone_level.exe ${serial})
if(NOT out MATCHES "network level 3 \\(media 4\\)")
  message(FATAL_ERROR "phone_level printed:\n${out}")
endif()
step("phone_level_msvc" TIMEOUT 30 COMMAND ${WINE_RUN} ${work}/msvc-build/phone_level_msvc.exe ${serial})
if(NOT out MATCHES "model K2, network level 3")
  message(FATAL_ERROR "phone_level_msvc printed:\n${out}")
endif()
step("the SDK's phonectl" TIMEOUT 30 COMMAND ${WINE_RUN} ${sdk}/bin/phonectl.exe operator --serial ${serial})
if(NOT out MATCHES "Brightwave")
  message(FATAL_ERROR "phonectl operator printed:\n${out}")
endif()
# Last: these point the registry at their own copy of the SDK's simulator.
foreach(client ${callClients})
  step("${client}" TIMEOUT 30 COMMAND ${WINE_RUN} ${work}/msvc-build/${client}.exe)
endforeach()
