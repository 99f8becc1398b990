# CMake toolchain for building 64-bit Windows programs on Linux (Debian's MinGW-w64
# packages): target x86_64-w64-mingw32, with MinGW's GCC (the default) or with clang.
#
#   cmake -S app -B build -DCMAKE_TOOLCHAIN_FILE=<SDK>/cmake/toolchain-mingw64.cmake \
#         -DPhoneAPI64_DIR=<SDK>/lib/cmake/PhoneAPI64 [-DMINGW_COMPILER=clang]
#
# MINGW_COMPILER   gcc (x86_64-w64-mingw32-gcc/g++-posix) or clang (clang/clang++ with lld)
#
# Programs are linked with -static: the C and C++ run time (libstdc++, libgcc,
# winpthreads) is part of the program, which then needs no DLL of the compiler's beside
# it. Libraries and headers are searched only under the MinGW-w64 root, packages too
# (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY, as in most cross toolchains): name a package
# outside it by its folder, as -DPhoneAPI64_DIR does.
#
# Debian packages: g++-mingw-w64-x86-64-posix (both flavours: headers, run time,
# libstdc++), clang and lld for the clang flavour, cmake, ninja-build (or make).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(MINGW_COMPILER gcc CACHE STRING "Compiler for ${MINGW_TRIPLE}: gcc or clang")
set_property(CACHE MINGW_COMPILER PROPERTY STRINGS gcc clang)
# CMake reads this file again for its compiler checks; they get the same choice.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MINGW_COMPILER)

if(MINGW_COMPILER STREQUAL "gcc")
  # The posix-threads flavour: the win32 one of GCC 12 has no std::thread or std::mutex.
  set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
  set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
  set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
  set(_mingw_link_flags "-static")
elseif(MINGW_COMPILER STREQUAL "clang")
  find_program(_mingw_clang NAMES clang clang-19 REQUIRED)
  find_program(_mingw_clangxx NAMES clang++ clang++-19 REQUIRED)
  set(CMAKE_C_COMPILER ${_mingw_clang})
  set(CMAKE_CXX_COMPILER ${_mingw_clangxx})
  set(CMAKE_C_COMPILER_TARGET ${MINGW_TRIPLE})
  set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TRIPLE})
  # clang finds MinGW-w64's C headers and run time but not Debian's libstdc++, which
  # lives with the posix-threads GCC.
  file(GLOB _mingw_gcc_dirs /usr/lib/gcc/${MINGW_TRIPLE}/*-posix)
  list(SORT _mingw_gcc_dirs COMPARE NATURAL ORDER DESCENDING)
  list(GET _mingw_gcc_dirs 0 _mingw_gcc_dir)
  if(NOT EXISTS "${_mingw_gcc_dir}/include/c++")
    message(FATAL_ERROR "No libstdc++ for ${MINGW_TRIPLE} in /usr/lib/gcc/${MINGW_TRIPLE}/*-posix: "
                        "install g++-mingw-w64-x86-64-posix")
  endif()
  set(CMAKE_CXX_FLAGS_INIT
      "-isystem ${_mingw_gcc_dir}/include/c++ -isystem ${_mingw_gcc_dir}/include/c++/${MINGW_TRIPLE}")
  # libstdc++ needs winpthreads; lld takes archives in any order. -B: the start-up objects
  # of the same folder (clang alone would take the win32 flavour's when both are installed).
  set(_mingw_link_flags "-fuse-ld=lld -static -B${_mingw_gcc_dir} -L${_mingw_gcc_dir} -lpthread")
else()
  message(FATAL_ERROR "MINGW_COMPILER is \"${MINGW_COMPILER}\"; it must be gcc or clang")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_mingw_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_mingw_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_mingw_link_flags}")

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
