# Benchmarks of the fetch module: a large download through download_to_file beside plain libcurl
# writing the same URL to a file, both from the loopback fake service.
if(benchmark_FOUND AND TARGET tarn_fetch AND TARGET tarn_fake_service)
  add_executable(tarn_fetch_bench fetch_bench.cpp)
  target_link_libraries(tarn_fetch_bench
    PRIVATE tarn_fetch tarn_fake_service CURL::libcurl benchmark::benchmark benchmark::benchmark_main tarn_warnings)
endif()
