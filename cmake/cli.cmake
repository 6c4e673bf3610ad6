# Command-line converter, native unit tests, benchmark and fuzz loop.
add_executable(tessivar-cli ${CMAKE_SOURCE_DIR}/cli/main.cpp)
target_link_libraries(tessivar-cli PRIVATE tessivar_core)
target_compile_options(tessivar-cli PRIVATE ${TESSIVAR_WARNINGS})
if(WIN32)
  target_link_options(tessivar-cli PRIVATE ${TESSIVAR_STATIC_RUNTIME})
endif()

file(GLOB TESSIVAR_CORE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/convert/*.cpp)
list(FILTER TESSIVAR_CORE_TESTS EXCLUDE REGEX "_win\\.cpp$")
add_executable(convert_tests ${TESSIVAR_CORE_TESTS})
target_link_libraries(convert_tests PRIVATE tessivar_core gtest_main)
target_compile_options(convert_tests PRIVATE ${TESSIVAR_WARNINGS})
if(WIN32)
  target_link_options(convert_tests PRIVATE ${TESSIVAR_STATIC_RUNTIME})
endif()
# 32-bit Windows exes cannot run here (no 32-bit Wine on this kernel): that tree only builds them.
if(NOT (WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4))
  gtest_discover_tests(convert_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
endif()

if(TESSIVAR_BENCH AND NOT WIN32)
  find_package(benchmark REQUIRED)
  add_executable(bench ${CMAKE_SOURCE_DIR}/bench/bench_convert.cpp)
  target_link_libraries(bench PRIVATE tessivar_core benchmark::benchmark)
  target_compile_options(bench PRIVATE ${TESSIVAR_WARNINGS})
  add_executable(count_instructions ${CMAKE_SOURCE_DIR}/bench/count_instructions.cpp)
  target_link_libraries(count_instructions PRIVATE tessivar_core)
  target_compile_options(count_instructions PRIVATE ${TESSIVAR_WARNINGS})
  add_executable(make_text ${CMAKE_SOURCE_DIR}/bench/make_text.cpp)
  target_include_directories(make_text PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(make_text PRIVATE ${TESSIVAR_WARNINGS})
endif()

# The command-line tests run the converter and NASM as child processes: native tree only.
if(NOT WIN32)
  file(GLOB TESSIVAR_CLI_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/cli/*.cpp)
  add_executable(cli_tests ${TESSIVAR_CLI_TESTS})
  target_link_libraries(cli_tests PRIVATE tessivar_core gtest_main)
  target_compile_options(cli_tests PRIVATE ${TESSIVAR_WARNINGS})
  target_compile_definitions(cli_tests PRIVATE TESSIVAR_CLI="$<TARGET_FILE:tessivar-cli>")
  add_dependencies(cli_tests tessivar-cli)
  gtest_discover_tests(cli_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
endif()

# The Windows exe, run through the emulator, must give the native converter's bytes.
if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  # The presets hand over the native tree's folder; the test skips while it holds no converter.
  set(TESSIVAR_NATIVE_BUILD_DIR "" CACHE PATH "Build tree of the native converter that the Windows one is compared with")
  add_test(NAME cli.same_bytes_as_native
           COMMAND ${CMAKE_SOURCE_DIR}/tests/cli/same_bytes_as_native.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:tessivar-cli> ${TESSIVAR_NATIVE_BUILD_DIR}/tessivar-cli)
  set_tests_properties(cli.same_bytes_as_native PROPERTIES LABELS wine TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
