# What the tests, the benchmark, the fuzzers and the screenshot tool need
# beyond the program's own compiler, found once for all of them. Whatever is
# missing stops the configure with one message naming all of it, so that no
# group of tests is quietly left out. On Debian and Ubuntu make test installs
# these first, with tools/test_packages.sh.

set(pelcfg_missing)
# pelcfg_need(FOUND "what (Debian: package)")
macro(pelcfg_need found what)
  if(NOT ${found})
    list(APPEND pelcfg_missing "${what}")
  endif()
endmacro()

find_package(GTest QUIET)
pelcfg_need(GTest_FOUND "GoogleTest (Debian: libgtest-dev)")
find_package(benchmark QUIET)
pelcfg_need(benchmark_FOUND "Google Benchmark (Debian: libbenchmark-dev)")
find_package(PNG QUIET)
pelcfg_need(PNG_FOUND "libpng (Debian: libpng-dev)")

# libvterm reads the terminal build's output back as a screen.
find_path(PELCFG_VTERM_INCLUDE_DIR vterm.h)
find_library(PELCFG_VTERM_LIBRARY vterm)
pelcfg_need(PELCFG_VTERM_INCLUDE_DIR "libvterm's vterm.h (Debian: libvterm-dev)")
pelcfg_need(PELCFG_VTERM_LIBRARY "libvterm (Debian: libvterm-dev)")
if(PELCFG_VTERM_INCLUDE_DIR AND PELCFG_VTERM_LIBRARY)
  add_library(pelcfg_vterm INTERFACE)
  target_include_directories(pelcfg_vterm INTERFACE ${PELCFG_VTERM_INCLUDE_DIR})
  target_link_libraries(pelcfg_vterm INTERFACE ${PELCFG_VTERM_LIBRARY})
endif()

# ncurses with wide characters, the benchmark's peer.
find_path(PELCFG_NCURSESW_INCLUDE_DIR ncursesw/curses.h)
find_library(PELCFG_NCURSESW_LIBRARY ncursesw)
pelcfg_need(PELCFG_NCURSESW_INCLUDE_DIR "ncursesw's ncursesw/curses.h (Debian: libncurses-dev)")
pelcfg_need(PELCFG_NCURSESW_LIBRARY "ncursesw (Debian: libncurses-dev)")

# clang builds the fuzz targets and the strict POSIX compile.
find_program(PELCFG_CLANGXX NAMES clang++)
pelcfg_need(PELCFG_CLANGXX "clang++ with libFuzzer (Debian: clang, libclang-rt-dev)")

find_program(PELCFG_DOSBOX dosbox)
pelcfg_need(PELCFG_DOSBOX "dosbox (Debian: dosbox)")
pelcfg_need(PELCFG_DOS_BUILD "a g++ that builds PELCFG.COM (gcc -m16) and objcopy (Debian: g++, binutils)")
find_program(PELCFG_MAN man)
pelcfg_need(PELCFG_MAN "man, for the manual page's test (Debian: man-db)")
find_program(PELCFG_UNZIP unzip)
pelcfg_need(PELCFG_UNZIP "unzip, for the DOS zip's test (Debian: unzip)")
# The release set, packed by every build with the tests, and its checks.
find_program(PELCFG_ZIP_TOOL zip)
pelcfg_need(PELCFG_ZIP_TOOL "zip, which packs the release zips (Debian: zip)")
find_program(PELCFG_DPKG_DEB dpkg-deb)
pelcfg_need(PELCFG_DPKG_DEB "dpkg-deb, which packs the Debian package (Debian: dpkg)")
find_program(PELCFG_LINTIAN lintian)
pelcfg_need(PELCFG_LINTIAN "lintian, for the Debian package's test (Debian: lintian)")
find_program(PELCFG_MANDOC mandoc)
pelcfg_need(PELCFG_MANDOC "mandoc, for the manual page's test (Debian: mandoc)")
pelcfg_need(PELCFG_TINFO_STATIC "the static terminfo library libtinfo.a, for the static pelcfg (Debian: libncurses-dev)")

# pelcfg.exe, cross-built (platform/windows/) and run under Wine.
pelcfg_need(PELCFG_MINGW_CXX "the MinGW-w64 cross compiler x86_64-w64-mingw32-g++ (Debian: g++-mingw-w64-x86-64)")
find_program(PELCFG_WINE wine64 PATHS /usr/lib/wine)
find_program(PELCFG_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine)
pelcfg_need(PELCFG_WINE "wine64 (Debian: wine64)")
pelcfg_need(PELCFG_WINESERVER "wineserver (Debian: wine64)")

if(pelcfg_missing)
  list(JOIN pelcfg_missing "; " missing)
  message(FATAL_ERROR "The tests need: ${missing}. "
    "On Debian or Ubuntu, tools/test_packages.sh installs all of them.")
endif()
