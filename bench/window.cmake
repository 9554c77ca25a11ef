# The launcher window's benchmarks (bench/window_bench.sh): a frame logger preloaded into the real
# launcher. The install without a window runs tarn_install_child, as the install job benchmark does.
if(TARGET tarn-launcher)
  add_library(tarn_window_frame_log SHARED window_frame_log.cpp)
  target_link_libraries(tarn_window_frame_log PRIVATE ${CMAKE_DL_LIBS})
endif()
