# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the -posix compilers, whose C++ library
# has std::thread) and runs the results through Wine: tests and gtest_discover_tests alike.
# Use with the platform-only build: -DTARN_PLATFORM_ONLY=ON (see README).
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

# Static, so Wine needs none of mingw's DLLs. With -std=c++23 and the static libstdc++,
# std::type_info::operator== is defined twice (inline and in the library); GoogleTest uses it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--allow-multiple-definition")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
