// The one translation unit of the tests' precompiled header: CMake adds the header.
