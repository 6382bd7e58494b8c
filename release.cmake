# SPDX-License-Identifier: MIT
# What reaches the players: the release set of make dist, and the install
# of the terminal build with its manual page and documents. Included from
# the root CMakeLists.txt, after the platforms' targets; the tests of all
# this are in tests/release/.

# The manuals with the version in them, as they are installed and packed.
set(PELCFG_DOCS ${CMAKE_BINARY_DIR}/docs)
foreach(doc PELCFG.TXT PELCFG-WINDOWS.TXT pelcfg.1)
  configure_file(${CMAKE_SOURCE_DIR}/docs/${doc} ${PELCFG_DOCS}/${doc} @ONLY)
endforeach()

# --- The DOS manual: code page 437 and CR LF ---------------------------------
# The conversion needs bash and iconv, which make alone does not.
set(PELCFG_DIST ${CMAKE_BINARY_DIR}/dist)
if(PELCFG_DOS_BUILD)
  set(PELCFG_TXT ${PELCFG_DIST}/PELCFG.TXT)
  add_custom_command(OUTPUT ${PELCFG_TXT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PELCFG_DIST}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tools/release/dos_text.sh ${PELCFG_DOCS}/PELCFG.TXT ${PELCFG_TXT}
    DEPENDS ${PELCFG_DOCS}/PELCFG.TXT ${CMAKE_SOURCE_DIR}/tools/release/dos_text.sh
    COMMENT "Converting the DOS manual PELCFG.TXT to code page 437 and CR LF"
    VERBATIM)
  add_custom_target(pelcfg_dos_text DEPENDS ${PELCFG_TXT})
endif()

# --- The release set: make dist ----------------------------------------------
# build/dist/release/ gets every file (so does every build with the release
# tests, tests/release/, which check them); make dist copies them to dist/ at
# the top of the tree.
# tools/release/dist.sh does the packing.
set(PELCFG_RELEASE ${PELCFG_DIST}/release)
# The source tarball, and PELCFG.ZIP, which carries the sources, come from
# git alone: an unpacked source tarball makes the rest.
set(PELCFG_RELEASE_FILES)
if(EXISTS ${CMAKE_SOURCE_DIR}/.git)
  list(APPEND PELCFG_RELEASE_FILES pelcfg-${PELCFG_VERSION}.tar.gz PELCFG.ZIP)
endif()
list(APPEND PELCFG_RELEASE_FILES pelcfg-${PELCFG_VERSION}-dos.zip pelcfg-${PELCFG_VERSION}-windows-x64.zip)
set(PELCFG_MAINTAINER "the pelcfg authors <pelcfg@example.org>" CACHE STRING
    "the maintainer the Debian package of make dist names")
set(pack_arguments "maintainer=${PELCFG_MAINTAINER}" wintxt=${PELCFG_DOCS}/PELCFG-WINDOWS.TXT manpage=${PELCFG_DOCS}/pelcfg.1)
set(pack_targets pelcfg ${PELCFG_LINUX_TARGETS})
if(PELCFG_DOS_BUILD)
  list(APPEND pack_arguments com=${CMAKE_BINARY_DIR}/PELCFG.COM dostxt=${PELCFG_TXT})
  list(APPEND pack_targets pelcfg_com pelcfg_dos_text)
endif()
if(TARGET pelcfg_exe)
  list(APPEND pack_arguments exe=${PELCFG_EXE_BUILT})
  list(APPEND pack_targets pelcfg_exe)
endif()
# Linux: this machine's static program, and the others' of
# cmake/linux_targets.cmake (with every .deb).
# (pack_files: the programs built in trees of their own, which the release
# set is packed again after.)
set(static_programs)
set(pack_files)
if(TARGET pelcfg_static)
  set(static_programs "amd64|x86_64|-|$<TARGET_FILE:pelcfg_static>")
  list(APPEND pack_targets pelcfg_static)
endif()
foreach(static ${static_programs} ${PELCFG_LINUX_STATIC})
  pelcfg_fields("${static}" arch machine tools program)
  list(APPEND pack_arguments static=${arch}:${machine}:${tools}:${program})
  list(APPEND pack_files ${program})
  list(APPEND PELCFG_RELEASE_FILES pelcfg-${PELCFG_VERSION}-linux-${machine}.tar.gz)
endforeach()
foreach(deb ${PELCFG_LINUX_DEBS})
  pelcfg_fields("${deb}" arch tools packages program)
  list(APPEND pack_arguments deb=${arch}:${tools}:${packages}:${program})
  list(APPEND pack_files ${program})
  list(APPEND PELCFG_RELEASE_FILES pelcfg_${PELCFG_VERSION}-1_${arch}.deb)
endforeach()
foreach(left_out ${PELCFG_LINUX_LEFT_OUT})
  list(APPEND pack_arguments "absent=${left_out}")
endforeach()
list(APPEND PELCFG_RELEASE_FILES SHA256SUMS)
set(pack_command bash ${CMAKE_SOURCE_DIR}/tools/release/dist.sh ${PELCFG_RELEASE} ${PELCFG_VERSION}
    ${CMAKE_SOURCE_DIR} ${pack_arguments})

# make dist: always packed afresh (the source tarball is the last commit,
# which no file here tells), then copied to dist/.
add_custom_target(dist
  COMMAND ${pack_command}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_SOURCE_DIR}/dist
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PELCFG_RELEASE} ${CMAKE_SOURCE_DIR}/dist
  COMMAND ${CMAKE_COMMAND} -E echo "make dist: the release set is in dist/"
  DEPENDS ${pack_targets}
  VERBATIM)

# --- Install: the terminal build, its manual page and its documents ---------
# Plain bin/, share/man/man1/ and share/doc/pelcfg/ under the prefix, as
# make install promises.
set(PELCFG_INSTALLED_FILES bin/pelcfg share/man/man1/pelcfg.1
    share/doc/pelcfg/README.md share/doc/pelcfg/NEWS share/doc/pelcfg/LICENSE)
install(TARGETS pelcfg RUNTIME DESTINATION bin)
install(FILES ${PELCFG_DOCS}/pelcfg.1 DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/NEWS ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION share/doc/pelcfg)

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
# The documents' folder is ours alone: gone once empty.
set(docs "$ENV{DESTDIR}${PREFIX}/share/doc/pelcfg")
if(IS_DIRECTORY "${docs}")
  file(GLOB left "${docs}/*")
  if(NOT left)
    file(REMOVE_RECURSE "${docs}")
  endif()
endif()
]])
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${CMAKE_BINARY_DIR}/pelcfg_uninstall.cmake VERBATIM)
