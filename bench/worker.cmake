# The install job as a process of its own, beside curl, sync and openssl doing the same work.
if(TARGET tarn_install_child AND TARGET tarn_fake_service)
  add_executable(tarn_install_job_bench install_job_bench.cpp)
  target_link_libraries(tarn_install_job_bench PRIVATE tarn_fake_service tarn_proto fmt::fmt tarn_warnings)
  target_compile_definitions(tarn_install_job_bench PRIVATE TARN_INSTALL_CHILD="$<TARGET_FILE:tarn_install_child>")
  add_dependencies(tarn_install_job_bench tarn_install_child)
endif()
