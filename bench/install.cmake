# Benchmarks of the install module, each beside its baseline.
if(benchmark_FOUND AND TARGET tarn_install AND TARGET tarn_test_support)
  add_executable(tarn_install_bench install_build_complete.cpp install_verify_file.cpp)
  target_link_libraries(tarn_install_bench
    PRIVATE tarn_install tarn_test_support fmt::fmt benchmark::benchmark benchmark::benchmark_main tarn_warnings)
endif()
