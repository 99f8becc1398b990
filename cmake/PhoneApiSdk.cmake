# The SDK an application developer takes away: the install layout, the CMake package
# PhoneAPI64 and the zip that `./run package` writes (CPack, ZIP generator).
#
#   include/phoneapi.h              the public header (C and C++)
#   lib/PhoneAPI64.lib              import library for MSVC's linker (and clang-cl, lld-link)
#   lib/libPhoneAPI64.dll.a         import library for MinGW
#   lib/cmake/PhoneAPI64/           find_package(PhoneAPI64 CONFIG) and its version file
#   bin/PhoneAPI64.dll              the library
#   bin/phonectl.exe                the command-line client
#   bin/*.pdb, sim/*.pdb            each module's PDB beside it (Windows debuggers)
#   sim/                            the simulated service libraries, siminstall.exe, the
#                                   phone service simphonesvc.exe, the default world,
#                                   the simulator's control interface and
#                                   its guide (sdk/sim/README.md): how a program is tested
#                                   without a phone
#   cmake/toolchain-mingw64.cmake   a cross toolchain for building clients on Linux
#   examples/                       a CMake project: the README's examples, the
#                                   simulator guide's test example, the C examples of
#                                   every family and the window program, as files
#   doc/html/                       the API reference (Doxygen, from include/phoneapi.h)
#   README.md                       the README's sections for users of the library
#
# Only targets and files named here are installed; the tests, benchmarks and the test
# variants of the service libraries stay in the build tree.
include(CMakePackageConfigHelpers)

set(PHONEAPI_PACKAGE_DIR lib/cmake/PhoneAPI64)

# phoneapi_install_modules(<destination> <target>...): the modules with their PDBs beside
# them, where a Windows debugger looks for a module's PDB first.
function(phoneapi_install_modules destination)
  foreach(target ${ARGN})
    phoneapi_module_pdb(pdb ${target})
    install(FILES $<TARGET_FILE:${target}> ${pdb} DESTINATION ${destination})
  endforeach()
endfunction()

install(TARGETS PhoneAPI64 RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
if(PHONEAPI_DLLTOOL)
  install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/PhoneAPI64.lib DESTINATION lib)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/include/phoneapi.h DESTINATION include)
phoneapi_module_pdb(libraryPdb PhoneAPI64)
install(FILES ${libraryPdb} DESTINATION bin)
phoneapi_install_modules(bin phonectl)

# The simulator's modules are loaded at run time (never linked), so only the modules
# themselves go into the SDK, not their import libraries.
phoneapi_install_modules(sim simphone sim_qenapi sim_dxifapi sim_kelapi siminstall simphonesvc)
# The SDK's own guide to the simulator; sim/README.md is the repository's.
install(FILES ${PROJECT_SOURCE_DIR}/sim/default_world.txt ${PROJECT_SOURCE_DIR}/sdk/sim/README.md DESTINATION sim)
install(FILES ${PROJECT_SOURCE_DIR}/sim/include/simphone.h ${PROJECT_SOURCE_DIR}/sim/include/simphone_loader.h
              ${PROJECT_SOURCE_DIR}/sim/include/simphone_c_loader.h
        DESTINATION sim/include)

# The SDK's README.md: the repository README's sections for users of the library, taken
# from the README itself so that the two never disagree.
function(phoneapi_sdk_readme output)
  set(source ${PROJECT_SOURCE_DIR}/README.md)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} readme)
  set(text "# PhoneAPI64 ${PROJECT_VERSION} SDK\n\n`PhoneAPI64.dll` is a 64-bit Windows library through which PC applications work with a\nmobile phone attached to the PC: device information, calls and call events, the event log\nand its changes, wallpaper and ringing tones.\n")
  foreach(title IN LISTS ARGN)
    string(FIND "${readme}" "\n## ${title}\n" start)
    if(start EQUAL -1)
      message(FATAL_ERROR "README.md has no section \"## ${title}\", which the SDK's README.md carries")
    endif()
    math(EXPR bodyStart "${start} + 1")
    string(SUBSTRING "${readme}" ${bodyStart} -1 section)
    string(FIND "${section}" "\n## " sectionEnd)
    string(SUBSTRING "${section}" 0 ${sectionEnd} section)
    string(APPEND text "\n${section}")
  endforeach()
  file(WRITE ${output} "${text}")
endfunction()
phoneapi_sdk_readme(${CMAKE_BINARY_DIR}/sdk/README.md "Using the SDK" "Using the library from a client")
install(FILES ${CMAKE_BINARY_DIR}/sdk/README.md DESTINATION .)

# phoneapi_sdk_example(<file> <text> <intro> <language>)
# Writes the first ```<language> block of the Markdown file <text> that follows the words
# <intro> as examples/<file>: the SDK's examples are the very code its texts show.
function(phoneapi_sdk_example file text intro language)
  phoneapi_markdown_block(code ${text} "${intro}" ${language})
  file(WRITE ${CMAKE_BINARY_DIR}/sdk/examples/${file} "${code}")
  install(FILES ${CMAKE_BINARY_DIR}/sdk/examples/${file} DESTINATION examples)
endfunction()
phoneapi_sdk_example(device_info.cpp ${PROJECT_SOURCE_DIR}/README.md "A session of the device-information family" cpp)
phoneapi_sdk_example(call_control.cpp ${PROJECT_SOURCE_DIR}/README.md "A session of the call-control family" cpp)
phoneapi_sdk_example(CMakeLists.txt ${PROJECT_SOURCE_DIR}/README.md "The examples' own project" cmake)
phoneapi_sdk_example(simulated_call_test.cpp ${PROJECT_SOURCE_DIR}/sdk/sim/README.md "A test that scripts the phone" cpp)
# The examples that are files of their own: the C sessions of every family, the C test
# of application code and the window program.
install(FILES ${PROJECT_SOURCE_DIR}/sdk/examples/device_info.c ${PROJECT_SOURCE_DIR}/sdk/examples/call_control.c
              ${PROJECT_SOURCE_DIR}/sdk/examples/event_log.c ${PROJECT_SOURCE_DIR}/sdk/examples/device_control.c
              ${PROJECT_SOURCE_DIR}/sdk/examples/simulated_call_test.c ${PROJECT_SOURCE_DIR}/sdk/examples/phone_window.cpp
        DESTINATION examples)
install(FILES ${PROJECT_SOURCE_DIR}/sdk/cmake/toolchain-mingw64.cmake DESTINATION cmake)

# The API reference, made in every build so that a Doxygen warning (anything of the
# header left undocumented) fails the build where it was caused. Its first page is the
# SDK's README, its second the simulator's guide; the header's C declarations and the C
# example's notification interface are shown from the files themselves (snippets). The inputs are gathered in one folder,
# so that the reference names no folder of this machine; the output is made afresh each
# time, so no page of an older header stays.
find_package(Doxygen REQUIRED)
set(PHONEAPI_REFERENCE_DIR ${CMAKE_BINARY_DIR}/sdk/doc)
set(PHONEAPI_REFERENCE_SOURCES ${CMAKE_BINARY_DIR}/sdk/reference)
set(PHONEAPI_REFERENCE_MAINPAGE ${PHONEAPI_REFERENCE_SOURCES}/README.md)
set(PHONEAPI_REFERENCE_INPUT
    "${PHONEAPI_REFERENCE_SOURCES}/phoneapi.h ${PHONEAPI_REFERENCE_MAINPAGE} ${PHONEAPI_REFERENCE_SOURCES}/simulator.md")
configure_file(${PROJECT_SOURCE_DIR}/sdk/doc/Doxyfile.in ${CMAKE_BINARY_DIR}/sdk/Doxyfile @ONLY)
add_custom_command(OUTPUT ${PHONEAPI_REFERENCE_DIR}/html/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PHONEAPI_REFERENCE_DIR}/html ${PHONEAPI_REFERENCE_SOURCES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PHONEAPI_REFERENCE_SOURCES}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/include/phoneapi.h ${CMAKE_BINARY_DIR}/sdk/README.md
          ${PHONEAPI_REFERENCE_SOURCES}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/sdk/sim/README.md ${PHONEAPI_REFERENCE_SOURCES}/simulator.md
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PHONEAPI_REFERENCE_SOURCES}/examples
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/sdk/examples/call_control.c ${PHONEAPI_REFERENCE_SOURCES}/examples
  COMMAND Doxygen::doxygen ${CMAKE_BINARY_DIR}/sdk/Doxyfile
  DEPENDS ${PROJECT_SOURCE_DIR}/include/phoneapi.h ${CMAKE_BINARY_DIR}/sdk/README.md ${PROJECT_SOURCE_DIR}/sdk/sim/README.md
          ${PROJECT_SOURCE_DIR}/sdk/examples/call_control.c ${CMAKE_BINARY_DIR}/sdk/Doxyfile
  COMMENT "API reference (Doxygen): sdk/doc/html/index.html"
  VERBATIM)
add_custom_target(phoneapi_reference ALL DEPENDS ${PHONEAPI_REFERENCE_DIR}/html/index.html)
install(DIRECTORY ${PHONEAPI_REFERENCE_DIR}/html DESTINATION doc)

foreach(licence LICENSE LICENSE.txt LICENSE.md COPYING)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${licence})
    install(FILES ${PROJECT_SOURCE_DIR}/${licence} DESTINATION .)
  endif()
endforeach()

# The CMake package. The config file finds everything from its own place, so the SDK
# works wherever it is unpacked. One major version is one client interface version.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/sdk/PhoneAPI64ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/package/PhoneAPI64Config.cmake
              ${CMAKE_BINARY_DIR}/sdk/PhoneAPI64ConfigVersion.cmake
        DESTINATION ${PHONEAPI_PACKAGE_DIR})

# The zip: PhoneAPI64-<version>-win64.zip with one top folder of the same name.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME PhoneAPI64)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PhoneAPI64 SDK: PC applications working with a mobile phone")
set(CPACK_PACKAGE_FILE_NAME PhoneAPI64-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
