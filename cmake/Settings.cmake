# Values built into the program, checked here so a bad value fails at configure time.

set(TARN_SERVICE_URL "https://updates.tarn.example" CACHE STRING
    "Built-in service base address: https and a host with an optional port, nothing after it")
set(TARN_SERVICE_PUBLIC_KEY "4a833de0f7a6ed4702fe585e52c82f9070f91e635c1fd5b94113634e776e681e" CACHE STRING
    "The service's Ed25519 signing public key as 64 lower-case hexadecimal digits")
set(TARN_LAUNCHER_VERSION "" CACHE STRING
    "The running version: release number, '-' and 8 hex digits (14 characters); empty means 0.1.0- and the commit")

include(${CMAKE_CURRENT_LIST_DIR}/SettingsChecks.cmake)
tarn_check_service_url(tarn_problem "${TARN_SERVICE_URL}")
if(tarn_problem)
  message(FATAL_ERROR "${tarn_problem}")
endif()
tarn_check_public_key(tarn_problem "${TARN_SERVICE_PUBLIC_KEY}")
if(tarn_problem)
  message(FATAL_ERROR "${tarn_problem}")
endif()

set(tarn_version "${TARN_LAUNCHER_VERSION}")
if(tarn_version STREQUAL "")
  set(tarn_commit "00000000")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(
      COMMAND ${GIT_EXECUTABLE} rev-parse --short=8 HEAD
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE tarn_git_commit
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET
      RESULT_VARIABLE tarn_git_result)
    if(tarn_git_result EQUAL 0 AND tarn_git_commit MATCHES "^[0-9a-f]+$")
      string(SUBSTRING "${tarn_git_commit}" 0 8 tarn_commit)
    endif()
  endif()
  set(tarn_version "${PROJECT_VERSION}-${tarn_commit}")
endif()
tarn_check_version(tarn_problem "${tarn_version}")
if(tarn_problem)
  message(FATAL_ERROR "${tarn_problem}")
endif()

if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(tarn_profile "release")
else()
  set(tarn_profile "debug")
endif()

set(TARN_RUNNING_VERSION "${tarn_version}")
set(TARN_BUILD_PROFILE "${tarn_profile}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/config.hpp.in ${PROJECT_BINARY_DIR}/generated/tarn/config.hpp @ONLY)
message(STATUS "tarn: version ${tarn_version}, profile ${tarn_profile}, service ${TARN_SERVICE_URL}")
