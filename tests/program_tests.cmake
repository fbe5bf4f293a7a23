# Program-level checks: registered benchmarks and utilities run by name through
# the registry runner, the way a developer starts them from the command line.

# quillby_bench_test(<module> <name>...): each benchmark must print its
# RUNNING BENCHMARK and BENCH lines and end cleanly.
function(quillby_bench_test module)
  if(NOT module IN_LIST QUILLBY_MODULES OR NOT TARGET quillby_selftests)
    return()
  endif()
  foreach(name IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "bench_${name}" test_name)
    add_test(NAME ${test_name}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:quillby_selftests> -DARGS=--benchmarks=${name}
              "-DEXPECT=RUNNING BENCHMARK ${name}\\.\\.\\.\nBENCH ${name}: [0-9]+ iterations, [0-9]+(ns|us|ms|s)/iteration; total, [0-9]+(ns|us|ms|s)\n"
              -P ${CMAKE_SOURCE_DIR}/tests/expect_output.cmake
      WORKING_DIRECTORY ${QUILLBY_SAMPLE_DIR})
    set_tests_properties(${test_name} PROPERTIES TIMEOUT 300 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
  endforeach()
endfunction()

quillby_bench_test(core variant_assign benchmark_rect_str)
quillby_bench_test(zml zml_get_int)
