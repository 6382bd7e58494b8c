# SPDX-License-Identifier: MIT
# The terminal build for every Linux of the release set, each in a build
# tree of its own under build/linux/<Debian architecture>:
#   amd64            this machine's compiler: the Debian package's program
#   arm64 armhf i386 Debian's cross compilers: the Debian package's program
#                    and the static one of the Linux tarball
#   s390x            big-endian, built and tested, not shipped
# Each tree is built with the flags dpkg-buildflags gives for its
# architecture (Debian's hardening; the host build's own flags stay as they
# are), and, with the tests, builds its unit tests too, which tests/cross/
# runs under qemu-user. The other architectures' libraries come from their
# Debian packages, unpacked beside the tree (tools/release/target_packages.sh).
# Included from the root CMakeLists.txt; the trees themselves are
# configured with PELCFG_LINUX_TREES off, and have none of this.

option(PELCFG_LINUX_TREES "Build the terminal build for the Debian packages and the other Linux architectures" ON)

# Filled in here: what release.cmake packs and tests/cross/ tests. Each
# entry's fields are apart by "|", as paths may hold spaces.
set(PELCFG_LINUX_DEBS)          # "arch|tools|packages|program" for each .deb
set(PELCFG_LINUX_STATIC)        # "arch|machine|tools|program" for each static tarball
set(PELCFG_LINUX_TESTED)        # "arch|qemu|root|tree" for each tree with tests
set(PELCFG_LINUX_TARGETS)       # the trees' targets
set(PELCFG_LINUX_LEFT_OUT)      # "what: why"

# pelcfg_fields(ENTRY NAME...): the fields of ENTRY in the variables NAME...
function(pelcfg_fields entry)
  string(REPLACE "|" ";" fields "${entry}")
  set(index 0)
  foreach(name ${ARGN})
    list(GET fields ${index} value)
    set(${name} "${value}" PARENT_SCOPE)
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

if(NOT PELCFG_LINUX_TREES)
  return()
endif()

# Debian architecture, machine (the tarball's name), tool prefix, Debian's
# library folder, qemu-user's name.
set(pelcfg_linux_table
  "arm64|aarch64|aarch64-linux-gnu|aarch64-linux-gnu|aarch64"
  "armhf|armv7|arm-linux-gnueabihf|arm-linux-gnueabihf|arm"
  "i386|i686|i686-linux-gnu|i386-linux-gnu|i386"
  "s390x|s390x|s390x-linux-gnu|s390x-linux-gnu|s390x")
set(PELCFG_CROSS_ARCHITECTURES arm64 armhf i386 s390x CACHE STRING
    "the other Linux architectures to build for (make dist ships all but s390x)")
# What a tree's program needs, and what its unit tests link and run with.
set(pelcfg_target_packages libc6 libgcc-s1 libstdc++6 libtinfo6 libncurses6 libncursesw6 libncurses-dev)
set(pelcfg_target_test_packages libgtest-dev libgmock-dev libvterm-dev libvterm0)

include(ExternalProject)
find_program(PELCFG_DPKG_BUILDFLAGS dpkg-buildflags)

# pelcfg_linux_tree(ARCH PREFIX MULTIARCH PROCESSOR QEMU TARGETS...): the
# tree for ARCH; PREFIX empty: this machine's compiler.
function(pelcfg_linux_tree arch prefix multiarch processor qemu)
  set(tree ${CMAKE_BINARY_DIR}/linux/${arch})
  foreach(kind CXXFLAGS CPPFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${arch} DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${PELCFG_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} for ${arch} failed")
    endif()
    # The tree maps its own folders out of what it builds; dpkg-buildflags'
    # map is of the folder it was asked in.
    string(REGEX REPLACE "-f(file|debug)-prefix-map=[^ ]*" "" value "${value}")
    string(STRIP "${value}" ${kind})
  endforeach()
  if(arch STREQUAL armhf)
    # GCC's note that an ABI changed in GCC 7.1, at every such call: both
    # sides of each call here are built by this compiler.
    string(APPEND CXXFLAGS " -Wno-psabi")
  endif()
  set(arguments -DPELCFG_LINUX_TREES=OFF -DPELCFG_DOS=OFF -DPELCFG_WINDOWS=OFF -DCMAKE_BUILD_TYPE=None
      "-DCMAKE_CXX_FLAGS=${CXXFLAGS} ${CPPFLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LDFLAGS}" -DPELCFG_CPPFLAGS=)
  if(unit_tests IN_LIST ARGN)
    # The tests' own code compiles fast (it is most of the tree); the
    # program's code they test keeps the flags above. Their list is
    # never asked of the programs at build time, as qemu would have to.
    list(APPEND arguments -DBUILD_TESTING=ON "-DPELCFG_TEST_COMPILE_OPTIONS=-O0 -g0"
         -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST)
  endif()
  set(download)
  if(prefix)
    set(root ${CMAKE_BINARY_DIR}/linux/${arch}-packages/root)
    set(packages ${pelcfg_target_packages})
    if(unit_tests IN_LIST ARGN)
      list(APPEND packages ${pelcfg_target_test_packages})
    endif()
    set(download DOWNLOAD_COMMAND bash ${CMAKE_SOURCE_DIR}/tools/release/target_packages.sh ${arch}
                 ${CMAKE_BINARY_DIR}/linux/${arch}-packages ${packages})
    list(APPEND arguments -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/linux-cross.cmake
         -DPELCFG_CROSS_PREFIX=${prefix} -DPELCFG_CROSS_MULTIARCH=${multiarch}
         -DPELCFG_CROSS_PROCESSOR=${processor} -DPELCFG_CROSS_ROOT=${root} -DPELCFG_CROSS_QEMU=${qemu})
  else()
    list(APPEND arguments -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
  endif()
  ExternalProject_Add(pelcfg_linux_${arch}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${tree}
    STAMP_DIR ${CMAKE_BINARY_DIR}/linux/${arch}-stamp
    ${download}
    CMAKE_ARGS ${arguments}
    BUILD_COMMAND $(MAKE) ${ARGN}
    BUILD_ALWAYS TRUE
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${tree}/pelcfg ${tree}/static/pelcfg)
  if(NOT BUILD_TESTING)
    set_target_properties(pelcfg_linux_${arch} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  set(PELCFG_LINUX_TARGETS ${PELCFG_LINUX_TARGETS} pelcfg_linux_${arch} PARENT_SCOPE)
endfunction()

if(NOT PELCFG_DPKG_BUILDFLAGS)
  set(PELCFG_LINUX_LEFT_OUT "every .deb and the other Linuxes' tarballs: no dpkg-buildflags (Debian: dpkg-dev)")
  message(STATUS "make dist leaves out ${PELCFG_LINUX_LEFT_OUT}")
  return()
endif()

# This machine's own .deb.
pelcfg_linux_tree(amd64 "" "" "" "" pelcfg)
list(APPEND PELCFG_LINUX_DEBS "amd64|-|-|${CMAKE_BINARY_DIR}/linux/amd64/pelcfg")

foreach(row ${pelcfg_linux_table})
  pelcfg_fields("${row}" arch machine prefix multiarch qemu_name)
  if(NOT arch IN_LIST PELCFG_CROSS_ARCHITECTURES)
    continue()
  endif()
  find_program(PELCFG_CXX_${arch} ${prefix}-g++)
  find_program(PELCFG_QEMU_${arch} NAMES qemu-${qemu_name}-static qemu-${qemu_name})
  set(shipped ON)
  if(arch STREQUAL s390x)
    # Only for its tests.
    set(shipped OFF)
    if(NOT BUILD_TESTING OR NOT PELCFG_QEMU_${arch})
      continue()
    endif()
  endif()
  if(NOT PELCFG_CXX_${arch})
    if(shipped)
      list(APPEND PELCFG_LINUX_LEFT_OUT "the ${arch} .deb and the ${machine} tarball: no ${prefix}-g++ (Debian: g++-${prefix})")
    endif()
    continue()
  endif()
  set(tree ${CMAKE_BINARY_DIR}/linux/${arch})
  set(targets pelcfg_static)
  if(shipped)
    list(APPEND targets pelcfg)
    list(APPEND PELCFG_LINUX_DEBS "${arch}|${prefix}|${CMAKE_BINARY_DIR}/linux/${arch}-packages/packages|${tree}/pelcfg")
    list(APPEND PELCFG_LINUX_STATIC "${arch}|${machine}|${prefix}|${tree}/static/pelcfg")
  endif()
  if(BUILD_TESTING AND PELCFG_QEMU_${arch})
    list(APPEND targets unit_tests)
    list(APPEND PELCFG_LINUX_TESTED "${arch}|${PELCFG_QEMU_${arch}}|${CMAKE_BINARY_DIR}/linux/${arch}-packages/root|${tree}")
  endif()
  pelcfg_linux_tree(${arch} ${prefix} ${multiarch} ${machine} "${PELCFG_QEMU_${arch}}" ${targets})
endforeach()
if(PELCFG_LINUX_LEFT_OUT)
  list(JOIN PELCFG_LINUX_LEFT_OUT "; " left_out)
  message(STATUS "make dist leaves out ${left_out}")
endif()
