# Run as: cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch folder> -DGENERATOR=<generator>
#               -DBENCHMARKS=<targets> -P release_benchmarks.cmake
# Configures the README's release build (no tests) and checks that it still defines every
# benchmark that the test build defines.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}" -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release
          -DTARN_SANITIZE=OFF -DBUILD_TESTING=OFF
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the release configure failed:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}" --target help
                RESULT_VARIABLE result OUTPUT_VARIABLE targets ERROR_VARIABLE targets)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "listing the release build's targets failed:\n${targets}")
endif()
if(BENCHMARKS STREQUAL "")
  message(FATAL_ERROR "the test build defines no benchmark to look for")
endif()
foreach(benchmark IN LISTS BENCHMARKS)
  if(NOT targets MATCHES "(^|\n)${benchmark}:")
    message(SEND_ERROR "the release build does not define ${benchmark}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
