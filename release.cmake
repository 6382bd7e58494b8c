# What reaches the players: the DOS zip, and the install of the terminal
# build with its manual page. Included from the root CMakeLists.txt, after
# the platforms' targets; the tests of all this are in tests/release/.

# pelcfg_zip(TARGET name ZIP file FILES file... DEPENDS target...): the files,
# each under its own name, packed into ZIP (by every build with the tests,
# which check it); make dist copies it to dist/ at the top of the tree.
if(BUILD_TESTING)
  set(zip_in_all ALL)
endif()
function(pelcfg_zip)
  cmake_parse_arguments(ZIP "" "TARGET;ZIP" "FILES;DEPENDS" ${ARGN})
  get_filename_component(zip_name ${ZIP_ZIP} NAME)
  set(staging ${CMAKE_BINARY_DIR}/dist/${ZIP_TARGET}.files)
  set(names)
  foreach(file ${ZIP_FILES})
    get_filename_component(name ${file} NAME)
    list(APPEND names ${name})
  endforeach()
  add_custom_command(OUTPUT ${ZIP_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${staging}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}
    COMMAND ${CMAKE_COMMAND} -E copy ${ZIP_FILES} ${staging}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${ZIP_ZIP}
    COMMAND ${CMAKE_COMMAND} -E chdir ${staging} ${CMAKE_COMMAND} -E tar cf ${ZIP_ZIP} --format=zip ${names}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${staging}
    DEPENDS ${ZIP_FILES} ${ZIP_DEPENDS}
    COMMENT "Packing dist/${zip_name}"
    VERBATIM)
  add_custom_target(${ZIP_TARGET} ${zip_in_all} DEPENDS ${ZIP_ZIP})
  add_custom_target(${ZIP_TARGET}_dist
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_SOURCE_DIR}/dist
    COMMAND ${CMAKE_COMMAND} -E copy ${ZIP_ZIP} ${CMAKE_SOURCE_DIR}/dist/${zip_name}
    COMMAND ${CMAKE_COMMAND} -E echo "dist/${zip_name}"
    DEPENDS ${ZIP_TARGET}
    VERBATIM)
  add_dependencies(dist ${ZIP_TARGET}_dist)
endfunction()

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
  add_custom_target(dist)
  pelcfg_zip(TARGET pelcfg_dos_zip ZIP ${PELCFG_ZIP}
    FILES ${CMAKE_BINARY_DIR}/PELCFG.COM ${PELCFG_TXT} DEPENDS pelcfg_com)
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

# --- The Windows zip: pelcfg.exe and its manual, UTF-8 with CR LF ------------
# Made where pelcfg.exe is (the cross compiler is there), like the DOS zip.
if(TARGET pelcfg_exe)
  set(windows_staging ${CMAKE_BINARY_DIR}/dist/windows)
  configure_file(${CMAKE_SOURCE_DIR}/docs/PELCFG-WINDOWS.TXT ${windows_staging}/PELCFG.TXT @ONLY NEWLINE_STYLE CRLF)
  set(PELCFG_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/dist/pelcfg-windows.zip)
  pelcfg_zip(TARGET pelcfg_windows_zip ZIP ${PELCFG_WINDOWS_ZIP}
    FILES ${PELCFG_EXE_BUILT} ${windows_staging}/PELCFG.TXT DEPENDS pelcfg_exe)
endif()
