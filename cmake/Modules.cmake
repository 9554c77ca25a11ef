# Shared compile settings and the helpers that every module and test folder uses.

add_library(tarn_warnings INTERFACE)
target_compile_options(tarn_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor -Wno-missing-field-initializers
  $<$<BOOL:${TARN_WERROR}>:-Werror>)

add_library(tarn_config INTERFACE)
target_include_directories(tarn_config INTERFACE ${PROJECT_BINARY_DIR}/generated)

if(TARN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# tarn_add_module(name SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# Builds the static library tarn_<name> from src/<name>; headers are included as "<name>/file.hpp".
function(tarn_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(tarn_${name} STATIC ${ARG_SOURCES})
  target_include_directories(tarn_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_features(tarn_${name} PUBLIC cxx_std_23)
  target_link_libraries(tarn_${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS} tarn_warnings)
endfunction()

# tarn_add_tests(name SOURCES ... [DEPS ...])
# Builds tarn_<name>_tests and registers each GoogleTest case with CTest.
function(tarn_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(tarn_${name}_tests ${ARG_SOURCES})
  target_include_directories(tarn_${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(tarn_${name}_tests PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main tarn_warnings)
  gtest_discover_tests(tarn_${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
