# SPDX-License-Identifier: MIT
# platform/posix/ and the terminal code it uses (platform/terminal/)
# compiled once more by clang against POSIX.1-2008 alone: no GNU extensions
# (clang++ defines _GNU_SOURCE for C++ on Linux, so it is taken back), every
# warning an error. A call that only Linux has fails the
# build here, before it can fail on another Unix.
file(GLOB strict_posix_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/posix/*.cpp
     ${CMAKE_SOURCE_DIR}/platform/terminal/*.cpp)
file(GLOB strict_posix_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/posix/*.h
     ${CMAKE_SOURCE_DIR}/platform/terminal/*.h)
set(strict_posix_flags -std=c++17 -U_GNU_SOURCE -D_POSIX_C_SOURCE=200809L -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64
    -DPELCFG_TERMINFO=1 "-DPELCFG_VERSION=\"${PELCFG_VERSION}\"" -Wall -Wextra -Wpedantic -Werror -I${CMAKE_SOURCE_DIR})
set(strict_posix_objects)
foreach(source ${strict_posix_sources})
  get_filename_component(name ${source} NAME_WE)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/strict_posix/${name}.o)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/strict_posix
    COMMAND ${PELCFG_CLANGXX} ${strict_posix_flags} -c ${source} -o ${object}
    DEPENDS ${source} ${strict_posix_headers} ${PELCFG_CORE_HEADERS}
    COMMENT "Compiling ${name}.cpp against POSIX.1-2008 only"
    VERBATIM)
  list(APPEND strict_posix_objects ${object})
endforeach()
add_custom_target(strict_posix ALL DEPENDS ${strict_posix_objects})
