# Benchmarks of the proto module: reading and writing a large build manifest, beside Boost.JSON.
if(benchmark_FOUND AND TARGET tarn_proto)
  add_executable(tarn_proto_bench proto_json.cpp)
  target_link_libraries(tarn_proto_bench PRIVATE tarn_proto benchmark::benchmark benchmark::benchmark_main tarn_warnings)
endif()
