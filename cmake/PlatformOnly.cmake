# The platform layer and its tests alone: a quick Windows cross build that needs none of the
# libraries of scripts/windows-deps.
add_subdirectory(src/platform)

if(BUILD_TESTING)
  include(${CMAKE_CURRENT_LIST_DIR}/TargetGoogleTest.cmake)
  include(GoogleTest)
  add_subdirectory(tests/support)
  add_subdirectory(tests/platform)
endif()
