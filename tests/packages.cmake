# SPDX-License-Identifier: MIT
# What the tests, the benchmark, the fuzzers and the screenshot tool need
# beyond the program's own compiler, found once for all of them. GoogleTest
# is the one thing every test needs; each other group of tests is built
# where what it needs is found, and the configure names in one line the
# groups it left out and the Debian packages that bring them (from
# tools/test_packages.txt, which tools/test_packages.sh installs). With
# PELCFG_REQUIRE_ALL_TESTS (CI sets it) a group left out is an error, so
# that no group is quietly missing there.
option(PELCFG_REQUIRE_ALL_TESTS "Fail the configure where any group of tests cannot be built" OFF)

# The list: PELCFG_PACKAGES_<group> for each line "group: packages".
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/test_packages.txt pelcfg_package_lines REGEX "^[a-z]+:")
set(pelcfg_test_groups)
foreach(line ${pelcfg_package_lines})
  string(REGEX REPLACE "^([a-z]+):.*" "\\1" group "${line}")
  string(REGEX REPLACE "^[a-z]+: *" "" packages "${line}")
  string(STRIP "${packages}" packages)
  set(PELCFG_PACKAGES_${group} "${packages}")
  list(APPEND pelcfg_test_groups ${group})
endforeach()

# pelcfg_test_group(NAME FOUND...): PELCFG_TESTS_<NAME> is ON where every
# one of the FOUND variables is true.
set(pelcfg_left_out)
macro(pelcfg_test_group name)
  if(NOT DEFINED PELCFG_PACKAGES_${name})
    message(FATAL_ERROR "tools/test_packages.txt has no group ${name}")
  endif()
  set(PELCFG_TESTS_${name} ON)
  foreach(found ${ARGN})
    if(NOT ${found})
      set(PELCFG_TESTS_${name} OFF)
    endif()
  endforeach()
  if(NOT PELCFG_TESTS_${name})
    list(APPEND pelcfg_left_out "${name} (Debian: ${PELCFG_PACKAGES_${name}})")
  endif()
endmacro()

find_package(GTest QUIET)
if(NOT GTest_FOUND)
  message(FATAL_ERROR "The tests need GoogleTest (Debian: ${PELCFG_PACKAGES_unit}). "
    "On Debian or Ubuntu, make test-deps installs what every test needs.")
endif()
set(PELCFG_TESTS_unit ON)

# libvterm reads the terminal's output back as a screen.
find_path(PELCFG_VTERM_INCLUDE_DIR vterm.h)
find_library(PELCFG_VTERM_LIBRARY vterm)
if(PELCFG_VTERM_INCLUDE_DIR AND PELCFG_VTERM_LIBRARY)
  add_library(pelcfg_vterm INTERFACE)
  target_include_directories(pelcfg_vterm INTERFACE ${PELCFG_VTERM_INCLUDE_DIR})
  target_link_libraries(pelcfg_vterm INTERFACE ${PELCFG_VTERM_LIBRARY})
endif()
# The terminal build also runs under a real GNU screen, tmux and bash.
find_program(PELCFG_SCREEN screen)
find_program(PELCFG_TMUX tmux)
find_program(PELCFG_BASH bash)
pelcfg_test_group(terminal PELCFG_VTERM_INCLUDE_DIR PELCFG_VTERM_LIBRARY PELCFG_SCREEN PELCFG_TMUX PELCFG_BASH)

# The save under strace's fault injection, and on a FAT image mounted
# through FUSE (made with mkfs.fat, read back with mtools).
find_program(PELCFG_STRACE strace)
find_program(PELCFG_FUSEFAT fusefat)
find_program(PELCFG_FUSERMOUNT NAMES fusermount fusermount3)
find_program(PELCFG_MKFS_FAT mkfs.fat PATHS /sbin /usr/sbin)
find_program(PELCFG_MCOPY mcopy)
find_program(PELCFG_MDIR mdir)
pelcfg_test_group(faults PELCFG_STRACE PELCFG_FUSEFAT PELCFG_FUSERMOUNT PELCFG_MKFS_FAT PELCFG_MCOPY PELCFG_MDIR)

# clang builds the fuzz targets and the strict POSIX compile; libFuzzer
# comes with its run-time library, which a small link shows.
find_program(PELCFG_CLANGXX NAMES clang++)
set(PELCFG_LIBFUZZER OFF)
if(PELCFG_CLANGXX)
  set(probe ${CMAKE_BINARY_DIR}/fuzzer_probe)
  file(WRITE ${probe}.cpp "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(COMMAND ${PELCFG_CLANGXX} -fsanitize=fuzzer ${probe}.cpp -o ${probe}
    RESULT_VARIABLE fuzzer_linked OUTPUT_QUIET ERROR_QUIET)
  if(fuzzer_linked EQUAL 0)
    set(PELCFG_LIBFUZZER ON)
  endif()
endif()
pelcfg_test_group(clang PELCFG_CLANGXX PELCFG_LIBFUZZER)

find_program(PELCFG_DOSBOX dosbox)
# Full floppy images: made with mkfs.fat, filled and read back with mtools.
find_program(PELCFG_MKFS_FAT mkfs.fat PATHS /sbin /usr/sbin)
find_program(PELCFG_MTOOLS mtools)
pelcfg_test_group(dosbox PELCFG_DOSBOX PELCFG_DOS_BUILD PELCFG_MKFS_FAT PELCFG_MTOOLS)

# The benchmark, and its byte targets under make test: ncurses with wide
# characters is the peer, libvterm checks both streams draw the frame.
find_package(benchmark QUIET)
find_path(PELCFG_NCURSESW_INCLUDE_DIR ncursesw/curses.h)
find_library(PELCFG_NCURSESW_LIBRARY ncursesw)
pelcfg_test_group(bench benchmark_FOUND PELCFG_NCURSESW_INCLUDE_DIR PELCFG_NCURSESW_LIBRARY PELCFG_TESTS_terminal)

# pelcfg.exe, cross-built (platform/windows/) and run under Wine in a pty.
find_program(PELCFG_WINE wine64 PATHS /usr/lib/wine)
find_program(PELCFG_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine)
pelcfg_test_group(windows PELCFG_MINGW_CXX PELCFG_WINE PELCFG_WINESERVER PELCFG_TESTS_terminal)

# The release checks: the release set of make dist (which the build with
# these tests packs, so zip, dpkg-deb, the static pelcfg and pelcfg.exe
# are needed), make install and the manual page, the screenshot renderer
# and the README's pictures (PELCFG.COM in DOSBox).
find_package(PNG QUIET)
find_program(PELCFG_MAN man)
find_program(PELCFG_UNZIP unzip)
find_program(PELCFG_ZIP_TOOL zip)
find_program(PELCFG_DPKG_DEB dpkg-deb)
find_program(PELCFG_LINTIAN lintian)
find_program(PELCFG_MANDOC mandoc)
pelcfg_test_group(release PNG_FOUND PELCFG_MAN PELCFG_UNZIP PELCFG_ZIP_TOOL PELCFG_DPKG_DEB PELCFG_LINTIAN
                  PELCFG_MANDOC PELCFG_TINFO_STATIC PELCFG_TESTS_dosbox PELCFG_TESTS_windows)

if(pelcfg_left_out)
  list(JOIN pelcfg_left_out ", " left_out)
  if(PELCFG_REQUIRE_ALL_TESTS)
    message(FATAL_ERROR "PELCFG_REQUIRE_ALL_TESTS: tests that cannot be built here: ${left_out}. "
      "On Debian or Ubuntu, make test-deps installs them.")
  endif()
  message(STATUS "Tests left out: ${left_out}")
else()
  message(STATUS "Tests: every group is built")
endif()
