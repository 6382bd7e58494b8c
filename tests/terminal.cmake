# The terminal build's pure pieces, tested without a terminal: the key
# decoder, the screen encoder (checked through libvterm), the line and
# full-screen modes driven by the real console, and the glyphs.

find_path(PELCFG_VTERM_H vterm.h)
find_library(PELCFG_VTERM_LIBRARY vterm)
if(NOT PELCFG_VTERM_H OR NOT PELCFG_VTERM_LIBRARY)
  message(FATAL_ERROR "the terminal tests need libvterm (Debian: libvterm-dev)")
endif()

# libvterm read back as PC cells; the end-to-end tests use it too.
add_library(pelcfg_vterm_screen STATIC ${CMAKE_CURRENT_SOURCE_DIR}/support/vterm_screen.cpp)
target_include_directories(pelcfg_vterm_screen PUBLIC ${CMAKE_SOURCE_DIR} ${PELCFG_VTERM_H})
target_link_libraries(pelcfg_vterm_screen PUBLIC pelcfg_terminal_pure ${PELCFG_VTERM_LIBRARY})

add_executable(terminal_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_key_decoder_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_colour_mode_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_encoder_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_screen_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_glyphs_test.cpp)
target_link_libraries(terminal_tests PRIVATE pelcfg_core pelcfg_terminal_pure pelcfg_vterm_screen GTest::gtest_main)
gtest_discover_tests(terminal_tests TEST_PREFIX terminal. DISCOVERY_TIMEOUT 30)

# Once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set(PELCFG_TERMINAL_PURE_SOURCES cp437.cpp glyphs.cpp key_decoder.cpp screen_encoder.cpp terminal_screen.cpp)
list(TRANSFORM PELCFG_TERMINAL_PURE_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/platform/posix/)
add_executable(terminal_tests_sanitized
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_key_decoder_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_colour_mode_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_encoder_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_screen_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_glyphs_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/vterm_screen.cpp
  ${PELCFG_TERMINAL_PURE_SOURCES}
  ${PELCFG_CORE_SOURCES})
target_include_directories(terminal_tests_sanitized PRIVATE ${CMAKE_SOURCE_DIR} ${PELCFG_VTERM_H})
target_compile_options(terminal_tests_sanitized PRIVATE ${SANITIZE})
target_link_options(terminal_tests_sanitized PRIVATE ${SANITIZE})
target_link_libraries(terminal_tests_sanitized PRIVATE ${PELCFG_VTERM_LIBRARY} GTest::gtest_main)
gtest_discover_tests(terminal_tests_sanitized TEST_PREFIX sanitized.terminal. DISCOVERY_TIMEOUT 30
  PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1")
