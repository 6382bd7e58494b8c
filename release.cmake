# What reaches the players: the DOS zip, the install of the terminal build
# with its manual page, and the README's pictures of the real DOS screen.
# Included from the root CMakeLists.txt, after the platforms' targets.

set(PELCFG_RELEASE_TESTS ${CMAKE_SOURCE_DIR}/tests/release)

# --- The DOS zip: PELCFG.COM and its manual in DOS form -----------------------
# build/dist/pelcfg-dos.zip is made with every build; the dist target copies
# it to dist/ at the top of the tree.
set(PELCFG_TXT ${CMAKE_BINARY_DIR}/dist/PELCFG.TXT)
add_custom_command(OUTPUT ${PELCFG_TXT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/release/dos_text.sh ${CMAKE_SOURCE_DIR}/docs/PELCFG.TXT ${PELCFG_TXT}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/PELCFG.TXT ${CMAKE_SOURCE_DIR}/tools/release/dos_text.sh
  COMMENT "Converting the DOS manual PELCFG.TXT to code page 437 and CR LF"
  VERBATIM)
add_custom_target(pelcfg_txt ALL DEPENDS ${PELCFG_TXT})

add_test(NAME release.dos_text_conversion
  COMMAND bash ${PELCFG_RELEASE_TESTS}/dos_text_test.sh ${CMAKE_SOURCE_DIR}/tools/release/dos_text.sh)

if(TARGET pelcfg_com)
  set(PELCFG_ZIP ${CMAKE_BINARY_DIR}/dist/pelcfg-dos.zip)
  set(staging ${CMAKE_BINARY_DIR}/dist/zip)
  add_custom_command(OUTPUT ${PELCFG_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${staging}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/PELCFG.COM ${PELCFG_TXT} ${staging}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${PELCFG_ZIP}
    COMMAND ${CMAKE_COMMAND} -E chdir ${staging}
            ${CMAKE_COMMAND} -E tar cf ${PELCFG_ZIP} --format=zip PELCFG.COM PELCFG.TXT
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${staging}
    DEPENDS ${CMAKE_BINARY_DIR}/PELCFG.COM ${PELCFG_TXT} pelcfg_com pelcfg_txt
    COMMENT "Packing dist/pelcfg-dos.zip"
    VERBATIM)
  add_custom_target(pelcfg_dos_zip ALL DEPENDS ${PELCFG_ZIP})
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_SOURCE_DIR}/dist
    COMMAND ${CMAKE_COMMAND} -E copy ${PELCFG_ZIP} ${CMAKE_SOURCE_DIR}/dist/pelcfg-dos.zip
    COMMAND ${CMAKE_COMMAND} -E echo "${CMAKE_SOURCE_DIR}/dist/pelcfg-dos.zip"
    DEPENDS pelcfg_dos_zip
    VERBATIM)

  add_test(NAME release.dos_zip
    COMMAND bash ${PELCFG_RELEASE_TESTS}/dos_zip_test.sh
            ${PELCFG_ZIP} ${CMAKE_BINARY_DIR}/PELCFG.COM ${CMAKE_SOURCE_DIR}/docs/PELCFG.TXT)
else()
  message(STATUS "No DOS target pelcfg_com: the DOS zip and its test are left out")
endif()

# --- Install: the terminal build and its manual page -------------------------
# Plain bin/ and share/man/man1/ under the prefix, as make install promises.
set(PELCFG_INSTALLED_FILES bin/pelcfg share/man/man1/pelcfg.1)
if(TARGET pelcfg)
  install(TARGETS pelcfg RUNTIME DESTINATION bin)
else()
  install(PROGRAMS ${CMAKE_BINARY_DIR}/pelcfg DESTINATION bin)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/docs/pelcfg.1 DESTINATION share/man/man1)

# CMake has no uninstall of its own: this script removes what the rules
# above install, under PREFIX (default: the configured install prefix) and
# $ENV{DESTDIR}.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pelcfg_uninstall.cmake @ONLY CONTENT [[
if(NOT DEFINED PREFIX)
  set(PREFIX "@CMAKE_INSTALL_PREFIX@")
endif()
foreach(file @PELCFG_INSTALLED_FILES@)
  set(path "$ENV{DESTDIR}${PREFIX}/${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(FATAL_ERROR "Could not remove ${path}")
    endif()
  endif()
endforeach()
]])
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${CMAKE_BINARY_DIR}/pelcfg_uninstall.cmake VERBATIM)

add_test(NAME release.install_uninstall
  COMMAND bash ${PELCFG_RELEASE_TESTS}/install_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
add_test(NAME release.manual_page
  COMMAND bash ${PELCFG_RELEASE_TESTS}/manual_page_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
# 77: man is not on this machine; the test says so and counts as skipped.
set_tests_properties(release.manual_page PROPERTIES SKIP_RETURN_CODE 77)
# Both run make install into temporary folders; one at a time keeps their
# make runs apart.
set_tests_properties(release.install_uninstall release.manual_page PROPERTIES RESOURCE_LOCK pelcfg_make_install)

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
  target_include_directories(screen_png_test PRIVATE ${CMAKE_SOURCE_DIR})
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

# --- The video BIOS's font, read inside DOSBox ---------------------------------
if(COMMAND pelcfg_dos_com)
  pelcfg_dos_com(
    TARGET screenshot_fontdump
    OUTPUT ${CMAKE_BINARY_DIR}/FONTDUMP.COM
    SOURCES ${CMAKE_SOURCE_DIR}/tools/screenshot/font_dump.cpp)
endif()

# --- make screenshot: the README's pictures, from PELCFG.COM run in DOSBox -----
if(TARGET pelcfg_com AND TARGET screenshot_fontdump AND TARGET dos_tool_feedkeys AND TARGET screen_png)
  set(screenshot_script ${CMAKE_SOURCE_DIR}/tools/screenshot/make_screenshots.sh)
  add_custom_target(screenshot
    COMMAND bash ${screenshot_script} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/docs
    DEPENDS pelcfg_com screenshot_fontdump dos_tool_feedkeys screen_png
    COMMENT "Running PELCFG.COM in DOSBox for docs/screen.png and docs/screen-colours.png"
    VERBATIM)
  add_test(NAME release.screenshot_pipeline
    COMMAND bash ${PELCFG_RELEASE_TESTS}/screenshot_test.sh ${screenshot_script} ${CMAKE_BINARY_DIR}
            ${CMAKE_SOURCE_DIR}/docs)
  set_tests_properties(release.screenshot_pipeline PROPERTIES TIMEOUT 180)
else()
  message(STATUS "PELCFG.COM, FONTDUMP.COM, FEEDKEYS.COM or screen_png missing: no screenshot target")
endif()

# --- The Windows zip: pelcfg.exe and its manual, UTF-8 with CR LF ------------
if(TARGET pelcfg_exe)
  set(windows_staging ${CMAKE_BINARY_DIR}/dist/windows)
  configure_file(${CMAKE_SOURCE_DIR}/docs/PELCFG-WINDOWS.TXT ${windows_staging}/PELCFG.TXT @ONLY NEWLINE_STYLE CRLF)
  set(PELCFG_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/dist/pelcfg-windows.zip)
  add_custom_command(OUTPUT ${PELCFG_WINDOWS_ZIP}
    COMMAND ${CMAKE_COMMAND} -E copy ${PELCFG_EXE_BUILT} ${windows_staging}/pelcfg.exe
    COMMAND ${CMAKE_COMMAND} -E rm -f ${PELCFG_WINDOWS_ZIP}
    COMMAND ${CMAKE_COMMAND} -E chdir ${windows_staging}
            ${CMAKE_COMMAND} -E tar cf ${PELCFG_WINDOWS_ZIP} --format=zip pelcfg.exe PELCFG.TXT
    DEPENDS ${PELCFG_EXE_BUILT} ${windows_staging}/PELCFG.TXT pelcfg_exe
    COMMENT "Packing dist/pelcfg-windows.zip"
    VERBATIM)
  add_custom_target(pelcfg_windows_zip ALL DEPENDS ${PELCFG_WINDOWS_ZIP})
  add_custom_target(pelcfg_windows_dist
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_SOURCE_DIR}/dist
    COMMAND ${CMAKE_COMMAND} -E copy ${PELCFG_WINDOWS_ZIP} ${CMAKE_SOURCE_DIR}/dist/pelcfg-windows.zip
    COMMAND ${CMAKE_COMMAND} -E echo "${CMAKE_SOURCE_DIR}/dist/pelcfg-windows.zip"
    DEPENDS pelcfg_windows_zip
    VERBATIM)
  if(NOT TARGET dist)
    add_custom_target(dist)
  endif()
  add_dependencies(dist pelcfg_windows_dist)
  add_test(NAME release.windows_zip
    COMMAND bash ${PELCFG_RELEASE_TESTS}/windows_zip_test.sh
            ${PELCFG_WINDOWS_ZIP} ${PELCFG_EXE} ${CMAKE_SOURCE_DIR}/docs/PELCFG-WINDOWS.TXT)
endif()
