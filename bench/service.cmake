# The peak memory of fetching a signed answer near its bound, each fetch a process of its own.
if(TARGET tarn_service AND TARGET tarn_fake_service)
  add_executable(tarn_signed_answer_bench signed_answer_bench.cpp)
  target_link_libraries(tarn_signed_answer_bench PRIVATE tarn_service tarn_fake_service tarn_proto fmt::fmt tarn_warnings)
endif()
