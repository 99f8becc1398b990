# The SDK as an application developer receives it: the zip made by CPack from this build
# tree is unpacked into a fresh folder and checked file by file (no shipped text names a
# folder of the build tree; the README's tables of folders and ordinals say what the zip
# and the DLL hold; the reference documents every export and code; each module's PDB is
# the one a debugger needs, check_module_pdbs.cmake), and a client project
# outside the source tree (consumer/) is configured against it with CMAKE_PREFIX_PATH,
# built with the project's cross toolchain (and with MinGW's GCC) and run under Wine
# against the SDK's own simulator; a second project (msvc_consumer/) builds clients for
# MSVC's ABI, its own and the repository's call-control clients (tests/msvc_client/),
# which link PhoneAPI64.lib. Any step that fails fails the test with what it printed.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DVERSION=... -DTOOLCHAIN=... -DGENERATOR=...
#         -DCPACK=... -DREADOBJ=... -DPDBUTIL=... -DSYMBOLIZER=... -DWINE_RUN=... -P consumer_test.cmake
cmake_minimum_required(VERSION 3.20)

set(work ${BUILD_DIR}/sdk_consumer)
set(here ${SOURCE_DIR}/tests/sdk)
set(name PhoneAPI64-${VERSION}-win64)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/unpacked)

include(${CMAKE_CURRENT_LIST_DIR}/sdk_steps.cmake)

# ---- The zip, unpacked.
pack_sdk_zip(${name})
step("unpack" DIR ${work}/unpacked COMMAND ${CMAKE_COMMAND} -E tar xf ${zip})
set(sdk ${work}/unpacked/${name})

# ---- Every file of the layout, and nothing else.
set(expected
  README.md
  bin/PhoneAPI64.dll bin/PhoneAPI64.pdb bin/phonectl.exe bin/phonectl.pdb
  cmake/toolchain-mingw64.cmake
  examples/CMakeLists.txt examples/call_control.cpp examples/device_info.cpp examples/simulated_call_test.cpp
  examples/call_control.c examples/device_control.c examples/device_info.c examples/event_log.c
  examples/simulated_call_test.c examples/phone_window.cpp
  include/phoneapi.h
  lib/PhoneAPI64.lib lib/libPhoneAPI64.dll.a
  lib/cmake/PhoneAPI64/PhoneAPI64Config.cmake lib/cmake/PhoneAPI64/PhoneAPI64ConfigVersion.cmake
  sim/KelAPI64.dll sim/QenAPI64.dll sim/TDMY_DXIFAPI.dll sim/simphone.dll sim/siminstall.exe sim/simphonesvc.exe
  sim/KelAPI64.pdb sim/QenAPI64.pdb sim/TDMY_DXIFAPI.pdb sim/simphone.pdb sim/siminstall.pdb sim/simphonesvc.pdb
  sim/default_world.txt sim/README.md sim/include/simphone.h sim/include/simphone_loader.h
  sim/include/simphone_c_loader.h)
foreach(licence LICENSE LICENSE.txt LICENSE.md COPYING)
  if(EXISTS ${SOURCE_DIR}/${licence})
    list(APPEND expected ${licence})
  endif()
endforeach()
file(GLOB_RECURSE found RELATIVE ${sdk} ${sdk}/*)
# The reference is a folder of Doxygen's pages, checked below.
list(FILTER found EXCLUDE REGEX "^doc/html/")
list(SORT expected)
list(SORT found)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "The SDK's files differ from its layout.\n expected: ${expected}\n found:    ${found}")
endif()
file(GLOB top RELATIVE ${work}/unpacked ${work}/unpacked/*)
if(NOT top STREQUAL name)
  message(FATAL_ERROR "The zip should hold one folder ${name}, not: ${top}")
endif()

# ---- No shipped text names a folder of the machine that made it, or of the repository's
# build tree (where the simulator lives in bin/sim/ and tests run by ./run): the SDK's
# texts speak of the SDK's own folders.
file(GLOB_RECURSE texts ${sdk}/*.md ${sdk}/*.txt ${sdk}/*.h ${sdk}/*.cpp ${sdk}/*.cmake ${sdk}/*.html ${sdk}/*.js)
set(buildTreePaths ${BUILD_DIR} ${SOURCE_DIR} ${work} "bin/sim" "bin\\sim" "bin\\\\sim" "build/bin" "build\\bin"
    "./run" "tests/" "sim/world/")
foreach(text IN LISTS texts)
  file(READ ${text} content)
  foreach(path IN LISTS buildTreePaths)
    string(FIND "${content}" "${path}" at)
    if(NOT at EQUAL -1)
      file(RELATIVE_PATH shipped ${sdk} ${text})
      message(FATAL_ERROR "The SDK's ${shipped} names ${path}, a folder of the build tree or of this machine")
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

# ---- Every file a shipped text names is in the zip: a path is looked up from the text's
# own folder and from the SDK's top (sim/README.md's include/ is sim/include/), a bare
# name anywhere in the zip. Not the SDK's: paths outside its folders (the compilers', a
# build folder's, C:\ on the phone), the programs the examples build, and the system's
# and the compilers' DLLs the texts mention.
file(GLOB_RECURSE held RELATIVE ${sdk} ${sdk}/*)
list(FILTER held EXCLUDE REGEX "^doc/html/")
set(heldNames)
foreach(file IN LISTS held)
  get_filename_component(fileName ${file} NAME)
  list(APPEND heldNames ${fileName})
endforeach()
file(GLOB examples RELATIVE ${sdk}/examples ${sdk}/examples/*.c ${sdk}/examples/*.cpp)
set(built)
foreach(example IN LISTS examples)
  string(REGEX REPLACE "[.]cpp$" ".exe" program ${example})
  string(REGEX REPLACE "[.]c$" "_c.exe" program ${program})
  list(APPEND built ${program})
endforeach()
set(notTheSdks kernel32.dll user32.dll ole32.dll oleaut32.dll advapi32.dll libstdc++-6.dll libgcc_s_seh-1.dll
    libwinpthread-1.dll my_world.txt app.cpp app.exe w.txt config.cmake)
set(sdkFolders bin cmake doc examples include lib sim)
foreach(text IN LISTS held)
  if(NOT text MATCHES "[.](md|txt|h|c|cpp|cmake)$")
    continue()
  endif()
  get_filename_component(textFolder ${text} DIRECTORY)
  file(READ ${sdk}/${text} content)
  string(REGEX MATCHALL "[A-Za-z0-9_.<>\\/+-]*[A-Za-z0-9_+-][.](dll[.]a|html|cmake|cpp|txt|dll|exe|lib|pdb|md|h|c)[^A-Za-z0-9_]"
         named "${content}\n")
  foreach(name IN LISTS named)
    string(REGEX REPLACE ".$" "" name "${name}")
    string(REPLACE "\\" "/" name "${name}")
    string(REGEX REPLACE "^(<SDK>|[.])/" "" name "${name}")
    if(name MATCHES "^<")
      continue()  # a system header, #include <...>
    endif()
    string(REGEX REPLACE "^/+" "/" name "${name}")
    if(name MATCHES "/")
      string(REGEX MATCH "^[^/]+" top "${name}")
      set(fromText "${textFolder}/${name}")
      if(NOT top IN_LIST sdkFolders AND NOT (textFolder AND EXISTS ${sdk}/${fromText}))
        continue()
      endif()
      if(NOT EXISTS ${sdk}/${name} AND NOT (textFolder AND EXISTS ${sdk}/${fromText}))
        message(FATAL_ERROR "The SDK's ${text} names ${name}, which the zip does not hold")
      endif()
    elseif(NOT name IN_LIST heldNames AND NOT name IN_LIST built AND NOT name IN_LIST notTheSdks)
      message(FATAL_ERROR "The SDK's ${text} names ${name}, which the zip does not hold")
    endif()
  endforeach()
endforeach()

# ---- The README's table of the folder's contents names exactly what the zip holds.
readme_section(usingTheSdk "${readme}" "Using the SDK")
string(REGEX MATCHALL "\n\\| `[^`]+` \\|" rows "${usingTheSdk}")
set(described)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\n\\| `([^`]+)` \\|$" "\\1" entry "${row}")
  list(APPEND described ${entry})
endforeach()
file(GLOB entries RELATIVE ${sdk} ${sdk}/*)
set(held)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${sdk}/${entry})
    string(APPEND entry "/")
  endif()
  list(APPEND held ${entry})
endforeach()
list(SORT described)
list(SORT held)
if(NOT described STREQUAL held)
  message(FATAL_ERROR "The README's table of the SDK's folder differs from the zip.\n README: ${described}\n zip:    ${held}")
endif()

# ---- The README's ordinal table is the export table of the module-definition file.
file(STRINGS ${SOURCE_DIR}/src/phoneapi.def definitions REGEX "@[0-9]+")
set(defined)
foreach(line IN LISTS definitions)
  string(REGEX MATCH "([A-Za-z_]+)[^@]*@([0-9]+)" ignored "${line}")
  list(APPEND defined "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
endforeach()
string(REGEX MATCHALL "\n\\| (`[A-Z]+_`|registration) \\|[^\n]*" ordinalRows "${readme}")
set(tabled)
foreach(row IN LISTS ordinalRows)
  set(prefix "")
  if(row MATCHES "^\n\\| `([A-Z]+_)`")
    set(prefix ${CMAKE_MATCH_1})
  endif()
  string(REGEX MATCHALL "`[A-Za-z]+` [0-9]+" pairs "${row}")
  foreach(pair IN LISTS pairs)
    string(REGEX REPLACE "`([A-Za-z]+)` ([0-9]+)" "${prefix}\\1=\\2" pair "${pair}")
    list(APPEND tabled ${pair})
  endforeach()
endforeach()
list(SORT defined)
list(SORT tabled)
if(NOT defined STREQUAL tabled)
  message(FATAL_ERROR "The README's ordinal table differs from src/phoneapi.def.\n def:    ${defined}\n README: ${tabled}")
endif()

# ---- The reference documents every export and every result code, and says that a
# service library's own codes pass through.
if(NOT EXISTS ${sdk}/doc/html/index.html)
  message(FATAL_ERROR "The SDK has no API reference (doc/html/index.html)")
endif()
file(GLOB pages ${sdk}/doc/html/*.html)
set(reference "")
foreach(page IN LISTS pages)
  file(READ ${page} content)
  string(APPEND reference "${content}")
endforeach()
file(READ ${sdk}/include/phoneapi.h header)
string(REGEX MATCHALL "\n#define RC_[A-Z_]+ " codes "${header}")
string(REGEX REPLACE "\n#define (RC_[A-Z_]+) " "\\1" codes "${codes}")
foreach(documented IN LISTS defined codes)
  string(REGEX REPLACE "=.*" "" documented "${documented}")
  string(FIND "${reference}" ">${documented}<" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The API reference does not document ${documented}")
  endif()
endforeach()
# Each function's own documentation speaks of its own family: it names no function of
# another family (the four GetAPIVersion names, one function, excepted) and gives its own
# ordinal, the one the module-definition file exports it at.
# (Semicolons, CMake's list separator, are set apart first.)
string(REPLACE ";" "<semicolon>" headerText "${header}")
string(REGEX MATCHALL "/[*][*]([^*]|[*]+[^*/])*[*]+/\nPHONEAPI_API uint32_t [A-Za-z_]+" documentedExports "${headerText}")
list(LENGTH documentedExports documentedCount)
if(documentedCount LESS 43)
  message(FATAL_ERROR "Only ${documentedCount} documented exports found in phoneapi.h")
endif()
foreach(block IN LISTS documentedExports)
  string(REGEX MATCH "PHONEAPI_API uint32_t ([A-Za-z]+)_([A-Za-z]+)$" ignored "${block}")
  set(family ${CMAKE_MATCH_1})
  set(function ${CMAKE_MATCH_1}_${CMAKE_MATCH_2})
  string(REGEX MATCH "Ordinal ([0-9]+)" ignored "${block}")
  if(NOT "${function}=${CMAKE_MATCH_1}" IN_LIST defined)
    message(FATAL_ERROR "The reference of ${function} gives ordinal ${CMAKE_MATCH_1}, which is not its own")
  endif()
  string(REGEX MATCHALL "(DIAPI|CCAPI|ELOGAPI|DCAPI)_[A-Za-z]+" named "${block}")
  foreach(other IN LISTS named)
    if(NOT other MATCHES "^${family}_" AND NOT (function MATCHES "_GetAPIVersion$" AND other MATCHES "_GetAPIVersion$"))
      message(FATAL_ERROR "The reference of ${function} names ${other}, a function of another family")
    endif()
  endforeach()
endforeach()
file(READ ${sdk}/doc/html/group__results.html results)
if(NOT results MATCHES "service library's own code, passed through unchanged")
  message(FATAL_ERROR "The reference's result codes do not say that a service library's own codes pass through")
endif()

# ---- The DLL: its exports at their ordinals, imports of system DLLs only, a version resource.
step("PE tables of the SDK's PhoneAPI64.dll" COMMAND ${CMAKE_COMMAND} -DREADOBJ=${READOBJ}
     -DDLL=${sdk}/bin/PhoneAPI64.dll -P ${SOURCE_DIR}/tests/client/check_pe_tables.cmake)
step("resources" COMMAND ${READOBJ} --coff-resources ${sdk}/bin/PhoneAPI64.dll)
if(NOT out MATCHES "VERSIONINFO")
  message(FATAL_ERROR "The SDK's PhoneAPI64.dll has no version resource:\n${out}")
endif()

# ---- Every module of the SDK with its PDB beside it, as a Windows debugger uses it: the
# PDB of the same build, public symbols for every export, source lines.
file(GLOB modules ${sdk}/bin/*.dll ${sdk}/bin/*.exe ${sdk}/sim/*.dll ${sdk}/sim/*.exe)
list(JOIN modules "|" modules)
step("the PDBs of the SDK's modules" COMMAND ${CMAKE_COMMAND} -DREADOBJ=${READOBJ} -DPDBUTIL=${PDBUTIL}
     -DSYMBOLIZER=${SYMBOLIZER} "-DMODULES=${modules}" -DBASE=${sdk} -P ${here}/check_module_pdbs.cmake)
string(REGEX REPLACE "^-- |\n+$" "" out "${out}")
message(STATUS "${out}")

# ---- The header at every language level it states, with MinGW-w64's GCC and with clang,
# every warning an error; the record layouts are checked by the header itself as it is
# compiled.
find_program(clang NAMES clang clang-19 clang-14 REQUIRED)
foreach(level c89 c99 c11 c17 c2x c++11 c++14 c++17 c++20)
  if(level MATCHES "^c[+][+]")
    set(probe ${here}/language_probe/probe.cpp)
    set(gcc x86_64-w64-mingw32-g++-posix)
    set(clangDriver --driver-mode=g++)
    set(extra -Wnon-virtual-dtor)
  else()
    set(probe ${here}/language_probe/probe.c)
    set(gcc x86_64-w64-mingw32-gcc-posix)
    set(clangDriver "")
    set(extra "")
  endif()
  set(flags -std=${level} -Wall -Wextra -pedantic -Werror ${extra} -fsyntax-only -I${sdk}/include ${probe})
  step("phoneapi.h as -std=${level} (GCC)" COMMAND ${gcc} ${flags})
  step("phoneapi.h as -std=${level} (clang)" COMMAND ${clang} ${clangDriver} --target=x86_64-w64-mingw32 ${flags})
endforeach()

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
# A program in the SDK's bin\ finds the simulator in the sim\ beside bin\.
file(COPY ${work}/consumer-clang/phone_report.exe DESTINATION ${sdk}/bin)
step("phone_report in the SDK's bin, the simulator beside it" TIMEOUT 30
     COMMAND ${WINE_RUN} ${sdk}/bin/phone_report.exe ${serial} --beside-program)
if(NOT out MATCHES "outstanding in the simulator: 0")
  message(FATAL_ERROR "phone_report --beside-program printed:\n${out}")
endif()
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
