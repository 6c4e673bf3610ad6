# Command-line converter, native unit tests, benchmark and fuzz loop.
# The converter's rooms as a library that the exe and its unit tests both link; each platform
# half is a file of its own, picked here.
set(TESSIVAR_CLI_SOURCES
    cli/convert_loops.cpp cli/convert_table.cpp cli/hold_back.cpp cli/input.cpp
    cli/messages.cpp cli/options.cpp cli/output.cpp cli/output_paths.cpp cli/run.cpp cli/text_source.cpp
    cli/usage.cpp)
if(WIN32)
  list(APPEND TESSIVAR_CLI_SOURCES
       cli/code_page_win.cpp cli/console_win.cpp cli/file_io_win.cpp cli/messages_win.cpp cli/output_win.cpp
       cli/utf16_win.cpp)
  set(TESSIVAR_CLI_MAIN cli/main_win.cpp)
else()
  list(APPEND TESSIVAR_CLI_SOURCES
       cli/code_page_posix.cpp cli/copy_back.cpp cli/file_io_posix.cpp cli/messages_posix.cpp cli/output_posix.cpp
       cli/signals_posix.cpp)
  # An unnamed temporary file where the system makes one (O_TMPFILE).
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND TESSIVAR_CLI_SOURCES cli/unnamed_file_linux.cpp)
  else()
    list(APPEND TESSIVAR_CLI_SOURCES cli/unnamed_file_posix.cpp)
  endif()
  set(TESSIVAR_CLI_MAIN cli/main_posix.cpp)
endif()
list(TRANSFORM TESSIVAR_CLI_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
add_library(tessivar_cli STATIC ${TESSIVAR_CLI_SOURCES})
target_link_libraries(tessivar_cli PUBLIC tessivar_platform tessivar_core)
target_include_directories(tessivar_cli PRIVATE ${TESSIVAR_GENERATED_DIR})
target_compile_options(tessivar_cli PRIVATE ${TESSIVAR_WARNINGS})

add_executable(tessivar-cli ${CMAKE_SOURCE_DIR}/${TESSIVAR_CLI_MAIN})
target_link_libraries(tessivar-cli PRIVATE tessivar_cli)
target_compile_options(tessivar-cli PRIVATE ${TESSIVAR_WARNINGS})
if(WIN32)
  # wmain: arguments, and so file names, arrive as UTF-16 whatever the code page.
  target_compile_options(tessivar-cli PRIVATE -municode)
  target_link_options(tessivar-cli PRIVATE ${TESSIVAR_STATIC_RUNTIME} -municode)
endif()

file(GLOB TESSIVAR_CORE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/core/*.cpp)
add_executable(core_tests ${TESSIVAR_CORE_TESTS})
target_link_libraries(core_tests PRIVATE tessivar_core gtest_main)
target_compile_options(core_tests PRIVATE ${TESSIVAR_WARNINGS})
if(WIN32)
  target_link_options(core_tests PRIVATE ${TESSIVAR_STATIC_RUNTIME})
endif()
# The converter runs only the fastest line writer the processor has: the suite runs once more with
# each writer forced, so that every one of them is known to give the same bytes.
set(TESSIVAR_LINE_WRITERS one-by-one)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|X86|AMD64|x86_64|i.86)$")
  list(PREPEND TESSIVAR_LINE_WRITERS ssse3 sse2)
  # The wider tiers are in the 64-bit trees only; a processor without them skips their runs.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    list(PREPEND TESSIVAR_LINE_WRITERS avx512 avx2)
  endif()
endif()
if(WIN32)
  # Under Wine a process costs seconds to start (more under the 32-bit emulation) and these tests
  # are pure functions that share nothing: one process runs them all, once for each writer. A
  # failure names its cases in the output.
  add_test(NAME core_tests COMMAND core_tests)
  set_tests_properties(core_tests PROPERTIES TIMEOUT 600 LABELS wine)
  foreach(writer ${TESSIVAR_LINE_WRITERS})
    add_test(NAME core_tests.${writer} COMMAND core_tests)
    set_tests_properties(core_tests.${writer} PROPERTIES ENVIRONMENT TESSIVAR_DW_LINE_WRITER=${writer}
                         TIMEOUT 600 LABELS wine SKIP_REGULAR_EXPRESSION "every test of this run is skipped")
  endforeach()
else()
  gtest_discover_tests(core_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  foreach(writer ${TESSIVAR_LINE_WRITERS})
    gtest_discover_tests(core_tests TEST_SUFFIX .${writer} TEST_LIST core_tests_${writer}
                         DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES ENVIRONMENT TESSIVAR_DW_LINE_WRITER=${writer})
  endforeach()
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

# The command-line tests: the rooms' rules in-process, and the converter and NASM as child
# processes. Native tree only.
if(NOT WIN32)
  file(GLOB TESSIVAR_CLI_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/cli/*.cpp)
  list(FILTER TESSIVAR_CLI_TESTS EXCLUDE REGEX "_win\\.cpp$")
  add_executable(cli_tests ${TESSIVAR_CLI_TESTS})
  target_link_libraries(cli_tests PRIVATE tessivar_cli gtest_main)
  target_include_directories(cli_tests PRIVATE ${TESSIVAR_GENERATED_DIR})
  target_compile_options(cli_tests PRIVATE ${TESSIVAR_WARNINGS})
  target_compile_definitions(cli_tests PRIVATE TESSIVAR_CLI="$<TARGET_FILE:tessivar-cli>"
                                                TESSIVAR_MAN_PAGE="${CMAKE_SOURCE_DIR}/cli/tessivar-cli.1"
                                                TESSIVAR_README="${CMAKE_SOURCE_DIR}/README.md"
                                                TESSIVAR_WINDOWS_README="${CMAKE_SOURCE_DIR}/docs/README-windows.txt")
  add_dependencies(cli_tests tessivar-cli)
  # Preloaded into the converter, it makes the file system refuse unnamed temporary files.
  add_library(refuse_unnamed_files MODULE ${CMAKE_SOURCE_DIR}/tests/cli/refuse_unnamed_files.c)
  target_compile_options(refuse_unnamed_files PRIVATE ${TESSIVAR_WARNINGS} -fno-sanitize=all)
  target_link_options(refuse_unnamed_files PRIVATE -fno-sanitize=all)
  target_link_libraries(refuse_unnamed_files PRIVATE ${CMAKE_DL_LIBS})
  target_compile_definitions(cli_tests PRIVATE TESSIVAR_REFUSE_UNNAMED_FILES="$<TARGET_FILE:refuse_unnamed_files>")
  add_dependencies(cli_tests refuse_unnamed_files)
  # Preloaded into the converter, it sends SIGTERM while the finished file is being renamed and
  # makes the rename fail.
  add_library(interrupted_rename MODULE ${CMAKE_SOURCE_DIR}/tests/cli/interrupted_rename.c)
  target_compile_options(interrupted_rename PRIVATE ${TESSIVAR_WARNINGS} -fno-sanitize=all)
  target_link_options(interrupted_rename PRIVATE -fno-sanitize=all)
  target_compile_definitions(cli_tests PRIVATE TESSIVAR_INTERRUPTED_RENAME="$<TARGET_FILE:interrupted_rename>")
  add_dependencies(cli_tests interrupted_rename)
  gtest_discover_tests(cli_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
endif()

# The Windows exe, run through the emulator, must give the native converter's bytes.
if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
  # The presets hand over the native tree's folder; the test skips while it holds no converter.
  set(TESSIVAR_NATIVE_BUILD_DIR "" CACHE PATH "Build tree of the native converter that the Windows one is compared with")
  add_test(NAME cli.same_bytes_as_native
           COMMAND ${CMAKE_SOURCE_DIR}/tests/cli/same_bytes_as_native.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:tessivar-cli> ${TESSIVAR_NATIVE_BUILD_DIR}/tessivar-cli)
  set_tests_properties(cli.same_bytes_as_native PROPERTIES LABELS wine TIMEOUT 1200 SKIP_RETURN_CODE 77)
  # A named-pipe server of one instance, for OUT as a pipe.
  add_executable(pipe_server ${CMAKE_SOURCE_DIR}/tests/cli/pipe_server_win.cpp)
  target_compile_options(pipe_server PRIVATE ${TESSIVAR_WARNINGS} -municode)
  target_link_options(pipe_server PRIVATE ${TESSIVAR_STATIC_RUNTIME} -municode)
  # Holds a lock on a file until its standard input ends, for the writers that must wait for it.
  add_executable(lock_holder ${CMAKE_SOURCE_DIR}/tests/cli/lock_holder_win.cpp)
  target_compile_options(lock_holder PRIVATE ${TESSIVAR_WARNINGS} -municode)
  target_link_options(lock_holder PRIVATE ${TESSIVAR_STATIC_RUNTIME} -municode)
  add_test(NAME cli.windows_output
           COMMAND ${CMAKE_SOURCE_DIR}/tests/cli/windows_output_test.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:tessivar-cli> $<TARGET_FILE:pipe_server> $<TARGET_FILE:lock_holder>)
  set_tests_properties(cli.windows_output PROPERTIES LABELS wine TIMEOUT 1200)
  # The read-only cases, run as a user whom file permissions bind as they bind everyone on Windows.
  add_test(NAME cli.windows_output.unprivileged
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-unprivileged.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_SOURCE_DIR}/tests/cli/windows_output_test.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:tessivar-cli> $<TARGET_FILE:pipe_server> $<TARGET_FILE:lock_holder> unprivileged)
  set_tests_properties(cli.windows_output.unprivileged PROPERTIES LABELS "wine;unprivileged" TIMEOUT 600)
  # The converter's writes as the system sees them, in-process.
  add_executable(cli_win_tests ${CMAKE_SOURCE_DIR}/tests/cli/file_io_test_win.cpp)
  target_link_libraries(cli_win_tests PRIVATE tessivar_cli gtest_main)
  target_compile_options(cli_win_tests PRIVATE ${TESSIVAR_WARNINGS})
  target_link_options(cli_win_tests PRIVATE ${TESSIVAR_STATIC_RUNTIME})
  add_test(NAME cli_win_tests COMMAND cli_win_tests)
  set_tests_properties(cli_win_tests PROPERTIES TIMEOUT 1200 LABELS wine)
endif()

# `cmake --install` puts the converter and its manual page under the prefix.
include(GNUInstallDirs)
install(TARGETS tessivar-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
  # The manual page names the project version.
  configure_file(${CMAKE_SOURCE_DIR}/cli/tessivar-cli.1 ${TESSIVAR_GENERATED_DIR}/tessivar-cli.1 @ONLY)
  install(FILES ${TESSIVAR_GENERATED_DIR}/tessivar-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
