# What reaches the players: the DOS zip, the install of the terminal build
# with its manual page, and the README's pictures of the real DOS screen.
# Included from the root CMakeLists.txt.

set(PELCFG_RELEASE_DIR ${CMAKE_SOURCE_DIR}/tests/release)

# --- The screenshot renderer -------------------------------------------------
find_package(PNG)
if(PNG_FOUND)
  add_executable(screen_png
    tools/screenshot/screen_png.cpp
    tools/screenshot/text_screen.cpp
    tools/screenshot/png_file.cpp)
  target_include_directories(screen_png PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(screen_png PRIVATE PNG::PNG)

  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(screen_png_test tests/release/screen_png_test.cpp)
  target_link_libraries(screen_png_test PRIVATE PNG::PNG GTest::gtest_main)
  target_compile_definitions(screen_png_test PRIVATE SCREEN_PNG="$<TARGET_FILE:screen_png>")
  add_dependencies(screen_png_test screen_png)
  gtest_discover_tests(screen_png_test TEST_PREFIX release. DISCOVERY_TIMEOUT 30)
else()
  message(WARNING "libpng not found (Debian: libpng-dev): the screenshot renderer is not built")
  # Fails, so that a machine without libpng cannot pass for one with it.
  add_test(NAME release.screen_png_missing
    COMMAND sh -c "echo 'libpng not found: install libpng-dev to build the screenshot renderer'; exit 1")

endif()
