# The Windows program: its code as a library that the exe and the Win32 tests both link.

# Test exes run under Wine at ctest time, in a prefix kept inside this build tree. The kernel here
# runs no i386 code: the 32-bit tree's launcher emulates the i386 Wine (scripts/setup-wine32.sh).
set(TESSIVAR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TESSIVAR_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh.in)
else()
  set(TESSIVAR_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine32-run.sh.in)
endif()
configure_file(${TESSIVAR_WINE_RUN} ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

add_compile_definitions(WINVER=0x0601 _WIN32_WINNT=0x0601 _WIN32_IE=0x0800 NOMINMAX)

# The whole of app/ but the entry point, which the exe adds; tests link the rest.
file(GLOB TESSIVAR_APP_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/app/base/*.cpp
     ${CMAKE_SOURCE_DIR}/app/commands/*.cpp
     ${CMAKE_SOURCE_DIR}/app/window/*.cpp)
set(TESSIVAR_WINMAIN ${CMAKE_SOURCE_DIR}/app/window/winmain.cpp)
list(REMOVE_ITEM TESSIVAR_APP_SOURCES ${TESSIVAR_WINMAIN})
add_library(tessivar_app STATIC ${TESSIVAR_APP_SOURCES})
target_include_directories(tessivar_app PUBLIC ${CMAKE_SOURCE_DIR} ${TESSIVAR_GENERATED_DIR})
target_compile_options(tessivar_app PRIVATE ${TESSIVAR_WARNINGS})
target_link_libraries(tessivar_app PUBLIC tessivar_platform tessivar_core comctl32 comdlg32 shell32 ole32 gdi32 user32 advapi32 kernel32)

# The manifest names the build's processor.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TESSIVAR_RC_DEFINES TESSIVAR_AMD64)
else()
  set(TESSIVAR_RC_DEFINES TESSIVAR_X86)
endif()
set(TESSIVAR_RC ${CMAKE_SOURCE_DIR}/resources/tessivar.rc)
set_source_files_properties(${TESSIVAR_RC} PROPERTIES
  COMPILE_DEFINITIONS ${TESSIVAR_RC_DEFINES}
  INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}/resources;${TESSIVAR_GENERATED_DIR}")
file(GLOB TESSIVAR_RC_DEPENDS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.*)
set_source_files_properties(${TESSIVAR_RC} PROPERTIES OBJECT_DEPENDS "${TESSIVAR_RC_DEPENDS}")

add_executable(tessivar WIN32 ${TESSIVAR_WINMAIN} ${TESSIVAR_RC})
target_link_libraries(tessivar PRIVATE tessivar_app)
target_compile_options(tessivar PRIVATE ${TESSIVAR_WARNINGS})
target_link_options(tessivar PRIVATE ${TESSIVAR_STATIC_RUNTIME})

# Every shipped exe may import only DLLs that Windows itself provides.
foreach(shipped tessivar tessivar-cli)
  add_test(NAME imports.${shipped}
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-imports.sh ${TESSIVAR_OBJDUMP} $<TARGET_FILE:${shipped}>)
  set_tests_properties(imports.${shipped} PROPERTIES LABELS imports)
  # add_test on a target command would go through Wine; this one is a Linux script.
endforeach()

# The program's files include each other without a cycle and never a layer up; a Linux script.
add_test(NAME layers COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-layers.sh)

# Win32 tests: one exe per folder of tests/app and tests/platform, each linking the program's code and its resources,
# run in-process against real windows.
add_library(win_test_support STATIC ${CMAKE_SOURCE_DIR}/tests/support/win_test_support.cpp
                                    ${CMAKE_SOURCE_DIR}/tests/support/allocation_ceiling.cpp)
target_include_directories(win_test_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(win_test_support PUBLIC tessivar_app gtest)
target_compile_options(win_test_support PRIVATE ${TESSIVAR_WARNINGS})

function(tessivar_win_tests name)
  file(GLOB sources CONFIGURE_DEPENDS ${ARGN})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${TESSIVAR_RC})
  target_link_libraries(${name} PRIVATE win_test_support gtest_main)
  target_compile_options(${name} PRIVATE ${TESSIVAR_WARNINGS})
  target_link_options(${name} PRIVATE ${TESSIVAR_STATIC_RUNTIME})
  # One process runs every case of the exe: under Wine a process costs seconds to start, more
  # under the 32-bit emulation, and each case sets up and takes down its own windows, so none
  # needs a fresh process. A failure names its cases and what they saw in the output.
  add_test(NAME ${name} COMMAND ${name})
  # Only a bound for a hung run: on a loaded machine the 32-bit ones take many times their
  # idle minutes under emulation.
  set_tests_properties(${name} PROPERTIES TIMEOUT 2400 LABELS wine)
endfunction()

tessivar_win_tests(platform_tests ${CMAKE_SOURCE_DIR}/tests/platform/*.cpp)
tessivar_win_tests(commands_tests ${CMAKE_SOURCE_DIR}/tests/app/commands/*.cpp)
tessivar_win_tests(window_tests ${CMAKE_SOURCE_DIR}/tests/app/window/*.cpp)
# A drop target of the tests' own stands in for the editor's.
target_link_libraries(window_tests PRIVATE uuid)

# A long seeded run of random user actions on the real window; scripts/soak.sh replays one run.
add_executable(soak_tests ${CMAKE_SOURCE_DIR}/tests/soak/soak_test_win.cpp ${TESSIVAR_RC})
target_link_libraries(soak_tests PRIVATE win_test_support gtest_main psapi)
target_compile_options(soak_tests PRIVATE ${TESSIVAR_WARNINGS})
target_link_options(soak_tests PRIVATE ${TESSIVAR_STATIC_RUNTIME})
add_test(NAME soak COMMAND soak_tests)
set_tests_properties(soak PROPERTIES TIMEOUT 2400 LABELS "wine;soak" RUN_SERIAL TRUE)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # Under the emulated 32-bit Wine an action costs four times what it costs in the 64-bit tree: a
  # shorter run there, from another seed, so that the two trees together try more sequences. This
  # seed's run presses F1 with a modifier, so the 32-bit notice of it is checked too.
  set_tests_properties(soak PROPERTIES ENVIRONMENT "TESSIVAR_SOAK_SEED=20261215;TESSIVAR_SOAK_ACTIONS=400")
endif()
# After the soak test, so that scripts/test-wine.sh gives the soak test and the end-to-end test
# of the GUI, the two longest, to different parts.
tessivar_win_tests(base_tests ${CMAKE_SOURCE_DIR}/tests/app/base/*.cpp)

# The tests whose names hold "Unicode" or "Utf16" run again under two more ANSI code pages: Wine
# takes the code page from the locale (the launcher's default, C.UTF-8, gives 1252), with no
# system locale needed. TESSIVAR_EXPECT_ACP lets a test check that it got the code page asked
# for. Without that system locale Wine cannot make file names outside ASCII: such tests must not
# hold those words.
foreach(locale ru_RU.UTF-8:1251 ja_JP.UTF-8:932)
  string(REPLACE ":" ";" locale ${locale})
  list(GET locale 0 lang)
  list(GET locale 1 codepage)
  foreach(exe platform_tests commands_tests window_tests)
    if(TARGET ${exe})
      add_test(NAME ${exe}.unicode-cp${codepage} COMMAND ${exe} --gtest_filter=*Unicode*:*Utf16*)
      set_tests_properties(${exe}.unicode-cp${codepage} PROPERTIES
        ENVIRONMENT "TESSIVAR_LANG=${lang};TESSIVAR_EXPECT_ACP=${codepage}" TIMEOUT 900 LABELS wine)
    endif()
  endforeach()
endforeach()
# Windows keeps everyone from writing a read-only file; under Wine root may, so the read-only cases
# skip there and run once more as a user whom file permissions bind (scripts/run-unprivileged.sh),
# where a skip fails.
function(tessivar_unprivileged_tests name filter)
  add_test(NAME ${name}.unprivileged
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-unprivileged.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}> --gtest_filter=${filter})
  set_tests_properties(${name}.unprivileged PROPERTIES LABELS "wine;unprivileged" TIMEOUT 600
                       FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]|\\[  PASSED  \\] 0 tests")
endfunction()
tessivar_unprivileged_tests(commands_tests "*ReadOnly*")

# Timings of the Convert command and of clearing, on the real window; run by hand, not a test.
add_executable(convert_command_bench ${CMAKE_SOURCE_DIR}/bench/convert_command_bench_win.cpp ${TESSIVAR_RC})
target_link_libraries(convert_command_bench PRIVATE tessivar_app)
target_compile_options(convert_command_bench PRIVATE ${TESSIVAR_WARNINGS})
target_link_options(convert_command_bench PRIVATE ${TESSIVAR_STATIC_RUNTIME})

# End-to-end: the real exe in a Wine virtual desktop, driven with xdotool and read with xclip.
add_executable(e2e_probe ${CMAKE_SOURCE_DIR}/tests/e2e/probe_win.cpp)
target_compile_options(e2e_probe PRIVATE ${TESSIVAR_WARNINGS})
target_link_options(e2e_probe PRIVATE ${TESSIVAR_STATIC_RUNTIME})
add_test(NAME e2e.gui
         COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_test.sh ${CMAKE_BINARY_DIR}/wine-run.sh
                 $<TARGET_FILE:tessivar> $<TARGET_FILE:tessivar-cli> $<TARGET_FILE:e2e_probe>
                 ${CMAKE_BINARY_DIR}/e2e)
set_tests_properties(e2e.gui PROPERTIES LABELS "wine;e2e" TIMEOUT 1560 RUN_SERIAL TRUE)
add_test(NAME e2e.open-named-file
         COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/open_named_file_test.sh ${CMAKE_BINARY_DIR}/wine-run.sh
                 $<TARGET_FILE:tessivar> $<TARGET_FILE:e2e_probe> ${CMAKE_BINARY_DIR}/e2e-open-named-file)
set_tests_properties(e2e.open-named-file PROPERTIES LABELS "wine;e2e" TIMEOUT 660 RUN_SERIAL TRUE)
add_test(NAME e2e.open-too-large
         COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/open_too_large_test.sh ${CMAKE_BINARY_DIR}/wine-run.sh
                 $<TARGET_FILE:tessivar> $<TARGET_FILE:e2e_probe> ${CMAKE_BINARY_DIR}/e2e-open-too-large)
set_tests_properties(e2e.open-too-large PROPERTIES LABELS "wine;e2e" TIMEOUT 660 RUN_SERIAL TRUE)
# The choice of Edit > Convert for is kept in the prefix's registry, which every test that starts
# the real program reads: this one runs alone, and leaves no choice behind.
add_test(NAME e2e.convert-for-restart
         COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/convert_for_restart_test.sh ${CMAKE_BINARY_DIR}/wine-run.sh
                 $<TARGET_FILE:tessivar> $<TARGET_FILE:tessivar-cli> $<TARGET_FILE:e2e_probe>
                 ${CMAKE_BINARY_DIR}/e2e-convert-for)
set_tests_properties(e2e.convert-for-restart PROPERTIES LABELS "wine;e2e" TIMEOUT 900 RUN_SERIAL TRUE)
# The editor's text kept across restarts, in a scratch local application data folder that the
# prefix's user is pointed at while it runs (as every end-to-end test is).
add_test(NAME e2e.keep-text-restart
         COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/keep_text_restart_test.sh ${CMAKE_BINARY_DIR}/wine-run.sh
                 $<TARGET_FILE:tessivar> $<TARGET_FILE:e2e_probe> ${CMAKE_BINARY_DIR}/e2e-keep-text)
set_tests_properties(e2e.keep-text-restart PROPERTIES LABELS "wine;e2e" TIMEOUT 960 RUN_SERIAL TRUE)
