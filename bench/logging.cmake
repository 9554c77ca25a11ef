# Benchmarks of the logging module: the cost of a rejected record, formatting, and records per
# second through the writer queue into the day's file.
if(benchmark_FOUND AND TARGET tarn_logging)
  add_executable(tarn_logging_bench logging_records.cpp)
  target_link_libraries(tarn_logging_bench PRIVATE tarn_logging benchmark::benchmark tarn_warnings)
endif()
