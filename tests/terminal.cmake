# SPDX-License-Identifier: MIT
# The terminal build's pure pieces, tested without a terminal: the key
# decoder, the screen encoder (checked through libvterm), the line and
# full-screen modes driven by the real console, the glyphs, the locale's
# codeset, and what a terminfo entry or a terminal's name says.

# libvterm read back as PC cells; the end-to-end tests use it too.
add_library(pelcfg_vterm_screen STATIC ${CMAKE_CURRENT_SOURCE_DIR}/support/vterm_screen.cpp)
target_include_directories(pelcfg_vterm_screen PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(pelcfg_vterm_screen PUBLIC pelcfg_terminal pelcfg_vterm)

# Each file is named after the folder it tests: posix_ for platform/posix/,
# terminal_ for platform/terminal/.
add_executable(terminal_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/posix_key_decoder_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/posix_colour_mode_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/posix_locale_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/posix_terminfo_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_encoder_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_screen_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_glyphs_test.cpp)
target_link_libraries(terminal_tests PRIVATE pelcfg_core pelcfg_posix_console pelcfg_vterm_screen GTest::gtest_main)
pelcfg_unit_tests(terminal_tests TEST_PREFIX terminal.)
