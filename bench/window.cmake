# Benchmarks of the launcher window (bench/window_bench.sh): a frame logger preloaded into the
# real launcher, and the same install driven without a window, for comparison.
if(TARGET tarn-launcher)
  add_library(tarn_window_frame_log SHARED window_frame_log.cpp)
  target_link_libraries(tarn_window_frame_log PRIVATE ${CMAKE_DL_LIBS})
endif()
if(TARGET tarn_worker)
  add_executable(tarn_install_job_bench window_install_job.cpp)
  target_link_libraries(tarn_install_job_bench PRIVATE tarn_worker tarn_service tarn_http tarn_config fmt::fmt tarn_warnings)
endif()
