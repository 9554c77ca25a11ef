# GoogleTest built for the target from Debian's sources: the cross build has no GoogleTest package.
set(TARN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built for the target")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TARN_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# With -std=c++23 and mingw's static libstdc++, std::type_info::operator== is defined twice (inline
# and in the library) and GoogleTest uses it. Only what links GoogleTest accepts the second one: on
# the program it would hide real duplicate symbols.
target_link_options(gtest INTERFACE -Wl,--allow-multiple-definition)
# Tests are listed when ctest runs, so building needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
