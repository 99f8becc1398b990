# Cross toolchain: clang 19 + lld 19 targeting 64-bit Windows (MinGW-w64 headers and CRT,
# libstdc++ of the posix-threads MinGW GCC), everything linked statically so that the
# built modules import only system DLLs. Programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(MINGW_GCC_DIR /usr/lib/gcc/${MINGW_TRIPLE}/12-posix)

set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_AR llvm-ar-19)
set(CMAKE_RANLIB llvm-ranlib-19)
# Resource scripts (the DLL's version resource) compile to COFF objects that lld links in.
set(CMAKE_RC_COMPILER llvm-windres-19)
set(CMAKE_RC_FLAGS_INIT "--target=${MINGW_TRIPLE}")
set(PHONEAPI_DLLTOOL llvm-dlltool-19)
set(PHONEAPI_READOBJ llvm-readobj-19)
set(PHONEAPI_PDBUTIL llvm-pdbutil-19)
set(PHONEAPI_SYMBOLIZER llvm-symbolizer-19)

# __try/__except needs -fms-extensions; it is what turns processor faults into result codes.
set(CMAKE_C_FLAGS_INIT "-fms-extensions")
set(CMAKE_CXX_FLAGS_INIT
    "-fms-extensions -isystem ${MINGW_GCC_DIR}/include/c++ -isystem ${MINGW_GCC_DIR}/include/c++/${MINGW_TRIPLE}")
# libstdc++ 12's stable_sort calls its own deprecated get_temporary_buffer, which clang 19
# reports at every use of stable_sort despite -isystem (later libstdc++ silences it itself).
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-deprecated-declarations")
# libstdc++ needs winpthreads; lld resolves archives regardless of their position on the
# command line, so naming it among the flags is enough. -B takes the start-up objects
# (crtbegin.o, crtend.o) from the posix flavour's folder too: clang would take them from
# the newest-named GCC folder, the win32 flavour's when both flavours are installed.
set(_link_flags "-fuse-ld=lld -static -B${MINGW_GCC_DIR} -L${MINGW_GCC_DIR} -lpthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_link_flags}")

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Test programs and tools run under Wine; the wrapper picks the build tree's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
