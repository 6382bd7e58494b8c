# What reaches the players: the DOS zip, and the install of the terminal
# build with its manual page. Included from the root CMakeLists.txt, after
# the platforms' targets; the tests of all this are in tests/release/.

# --- The DOS zip: PELCFG.COM and its manual in DOS form -----------------------
# make dist makes build/dist/pelcfg-dos.zip (so does every build with the
# tests, which check it) and copies it to dist/ at the top of the tree. The
# conversion of the manual needs bash and iconv, which make alone does not.
if(PELCFG_DOS_BUILD)
  set(PELCFG_TXT ${CMAKE_BINARY_DIR}/dist/PELCFG.TXT)
  add_custom_command(OUTPUT ${PELCFG_TXT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
    COMMAND bash ${CMAKE_SOURCE_DIR}/tools/release/dos_text.sh ${CMAKE_SOURCE_DIR}/docs/PELCFG.TXT ${PELCFG_TXT}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/PELCFG.TXT ${CMAKE_SOURCE_DIR}/tools/release/dos_text.sh
    COMMENT "Converting the DOS manual PELCFG.TXT to code page 437 and CR LF"
    VERBATIM)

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
    DEPENDS ${CMAKE_BINARY_DIR}/PELCFG.COM ${PELCFG_TXT} pelcfg_com
    COMMENT "Packing dist/pelcfg-dos.zip"
    VERBATIM)
  if(BUILD_TESTING)
    set(zip_in_all ALL)
  endif()
  add_custom_target(pelcfg_dos_zip ${zip_in_all} DEPENDS ${PELCFG_ZIP})
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_SOURCE_DIR}/dist
    COMMAND ${CMAKE_COMMAND} -E copy ${PELCFG_ZIP} ${CMAKE_SOURCE_DIR}/dist/pelcfg-dos.zip
    COMMAND ${CMAKE_COMMAND} -E echo "dist/pelcfg-dos.zip"
    DEPENDS pelcfg_dos_zip
    VERBATIM)
else()
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -E echo "make dist: PELCFG.COM is not built here, see the configure output"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()

# --- Install: the terminal build and its manual page -------------------------
# Plain bin/ and share/man/man1/ under the prefix, as make install promises.
set(PELCFG_INSTALLED_FILES bin/pelcfg share/man/man1/pelcfg.1)
install(TARGETS pelcfg RUNTIME DESTINATION bin)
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
