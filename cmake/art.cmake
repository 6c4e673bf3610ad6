# The committed icon and bitmaps must be exactly what resources/art renders.
add_executable(render_art ${CMAKE_SOURCE_DIR}/resources/art/render_art.cpp)
target_compile_options(render_art PRIVATE ${TESSIVAR_WARNINGS})

add_test(NAME art.committed_files_match_render
         COMMAND sh ${CMAKE_SOURCE_DIR}/resources/art/check_render.sh
                 $<TARGET_FILE:render_art> ${CMAKE_SOURCE_DIR}/resources)

add_executable(art_format_tests ${CMAKE_SOURCE_DIR}/resources/art/art_format_test.cpp)
target_link_libraries(art_format_tests PRIVATE gtest_main)
target_compile_options(art_format_tests PRIVATE ${TESSIVAR_WARNINGS})
target_compile_definitions(art_format_tests PRIVATE TESSIVAR_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
gtest_discover_tests(art_format_tests TEST_PREFIX art. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
