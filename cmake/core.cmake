# SPDX-License-Identifier: MIT
# The portable program: no OS code, no heap, no exceptions, so that the DOS
# build compiles the very same sources freestanding. Every build that needs
# it (the host build, the Windows sub-build, the DOS image, the fuzzers)
# takes its files from here.
get_filename_component(PELCFG_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(PELCFG_CORE_SOURCES
  ${PELCFG_ROOT}/app/main_sequence.cpp
  ${PELCFG_ROOT}/app/menu.cpp
  ${PELCFG_ROOT}/colours/colour_scheme.cpp
  ${PELCFG_ROOT}/colours/colour_file.cpp
  ${PELCFG_ROOT}/screen/text_console.cpp
  ${PELCFG_ROOT}/screen/video_bios.cpp
  ${PELCFG_ROOT}/screen/preview.cpp
)
file(GLOB PELCFG_CORE_HEADERS CONFIGURE_DEPENDS ${PELCFG_ROOT}/app/*.h ${PELCFG_ROOT}/colours/*.h
     ${PELCFG_ROOT}/screen/*.h ${PELCFG_ROOT}/platform/platform.h ${PELCFG_ROOT}/version/*.h)

# pelcfg_core_library(NAME): the core as a static library for the compiler
# of the project at hand.
function(pelcfg_core_library name)
  add_library(${name} STATIC ${PELCFG_CORE_SOURCES})
  target_include_directories(${name} PUBLIC ${PELCFG_ROOT})
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
endfunction()
