# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the -posix compilers, whose C++ library
# has std::thread) and runs the results through Wine: tests and gtest_discover_tests alike.
# The whole program needs TARN_WINDOWS_DEPS (scripts/windows-deps); -DTARN_PLATFORM_ONLY=ON needs
# nothing more (see README).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(tarn_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${tarn_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tarn_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${tarn_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${tarn_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Beast and Asio's templates, unoptimised, need more sections (and longer section names) in one
# object than COFF allows: big objects, and the Debug build optimised a little.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")
set(CMAKE_CXX_FLAGS_DEBUG_INIT "-O1")

# Static: the programs need no DLL beyond Windows' own (the C runtime is msvcrt.dll).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
