# Fuzzing. The checks that a fuzz target runs on each input are plain functions
# (tests/fuzz/fuzz_checks.h): the fuzz preset gives each one a libFuzzer target, and the native
# tree replays the seed corpus and every input that ever found a fault through the same functions.
set(TESSIVAR_FUZZ_CHECKS
    tests/fuzz/convert/dw_decode_check.cpp tests/fuzz/convert/text_decode_check.cpp
    tests/fuzz/convert/line_writers_check.cpp tests/fuzz/convert/dw_list_check.cpp
    tests/fuzz/convert/dw_round_trip_check.cpp tests/fuzz/cli/options_check.cpp
    tests/fuzz/cli/table_lines_check.cpp
    tests/fuzz/fuzz_input.cpp)
list(TRANSFORM TESSIVAR_FUZZ_CHECKS PREPEND ${CMAKE_SOURCE_DIR}/)
add_library(tessivar_fuzz_checks STATIC ${TESSIVAR_FUZZ_CHECKS})
target_link_libraries(tessivar_fuzz_checks PUBLIC tessivar_cli)
target_compile_options(tessivar_fuzz_checks PRIVATE ${TESSIVAR_WARNINGS})

if(TESSIVAR_FUZZ)
  # Each target: its name and the check it runs.
  set(TESSIVAR_FUZZ_TARGETS dw_decode:CheckDwDecode text_decode:CheckTextDecode line_writers:CheckLineWriters
                            options:CheckOptions dw_list:CheckDwList dw_round_trip:CheckDwRoundTrip
                            table_lines:CheckTableLines)
  foreach(pair ${TESSIVAR_FUZZ_TARGETS})
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 name)
    list(GET pair 1 check)
    add_executable(${name}_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_main.cpp)
    target_link_libraries(${name}_fuzz PRIVATE tessivar_fuzz_checks)
    target_compile_definitions(${name}_fuzz PRIVATE TESSIVAR_FUZZ_CHECK=${check})
    target_compile_options(${name}_fuzz PRIVATE ${TESSIVAR_WARNINGS})
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  endforeach()
else()
  add_executable(fuzz_regression_tests ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_regressions_test.cpp)
  target_link_libraries(fuzz_regression_tests PRIVATE tessivar_fuzz_checks gtest_main)
  target_compile_options(fuzz_regression_tests PRIVATE ${TESSIVAR_WARNINGS})
  target_compile_definitions(fuzz_regression_tests PRIVATE TESSIVAR_FUZZ_DIR="${CMAKE_SOURCE_DIR}/tests/fuzz")
  gtest_discover_tests(fuzz_regression_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
endif()
