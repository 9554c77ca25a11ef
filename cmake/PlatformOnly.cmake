# The platform layer and its tests alone: the Windows cross build, since curl, OpenSSL, Boost and
# GLFW have no mingw-w64 build in Debian. GoogleTest is built from Debian's sources for the target.
add_subdirectory(src/platform)

if(BUILD_TESTING)
  set(TARN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built for the target")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TARN_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  include(GoogleTest)
  # Tests are listed when ctest runs, so building needs no Wine.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  add_subdirectory(tests/support)
  add_subdirectory(tests/platform)
endif()
