# A consumer built for MSVC's ABI without Visual C++ on the machine: clang for
# x86_64-pc-windows-msvc, linked by lld-link. There is no MSVC C runtime and no Windows
# SDK here, so programs are freestanding (their own entry point, no C runtime) and link
# nothing by default; what such a program needs from kernel32 it declares itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_RC_COMPILER llvm-rc-19)
set(CMAKE_AR llvm-lib-19)
# CMake's test programs would need the C runtime.
set(CMAKE_C_COMPILER_WORKS TRUE)
set(CMAKE_CXX_COMPILER_WORKS TRUE)
set(CMAKE_C_FLAGS_INIT "-ffreestanding -fms-compatibility")
set(CMAKE_CXX_FLAGS_INIT "-ffreestanding -fno-exceptions -fno-rtti -fms-compatibility")
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "No default libraries: there is no MSVC runtime")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "No default libraries: there is no MSVC runtime")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Xlinker /nodefaultlib -Xlinker /entry:mainCRTStartup -Xlinker /subsystem:console")
