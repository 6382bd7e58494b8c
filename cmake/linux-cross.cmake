# SPDX-License-Identifier: MIT
# Debian's cross compilers for another Linux (g++-aarch64-linux-gnu,
# g++-arm-linux-gnueabihf, g++-i686-linux-gnu, g++-s390x-linux-gnu), one
# file for all of them. The build that uses it passes:
#   PELCFG_CROSS_PREFIX     the tools' prefix, e.g. aarch64-linux-gnu
#   PELCFG_CROSS_MULTIARCH  Debian's library folder, e.g. aarch64-linux-gnu
#                           (i386-linux-gnu for the prefix i686-linux-gnu)
#   PELCFG_CROSS_PROCESSOR  the machine, e.g. aarch64
#   PELCFG_CROSS_ROOT       the target's packages, unpacked
#                           (tools/release/target_packages.sh)
#   PELCFG_CROSS_QEMU       qemu-user for the target, where the tests run
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${PELCFG_CROSS_PROCESSOR})
set(CMAKE_CXX_COMPILER ${PELCFG_CROSS_PREFIX}-g++)
set(CMAKE_C_COMPILER ${PELCFG_CROSS_PREFIX}-gcc)
set(CMAKE_LIBRARY_ARCHITECTURE ${PELCFG_CROSS_MULTIARCH})
# The compiler's own C library and libstdc++ are in /usr/<prefix>; the
# rest (libtinfo, GoogleTest, libvterm) in the unpacked packages.
set(CMAKE_FIND_ROOT_PATH ${PELCFG_CROSS_ROOT} /usr/${PELCFG_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No folder of this machine in what is built: qemu -L finds the unpacked
# libraries where the target keeps them.
set(CMAKE_SKIP_BUILD_RPATH ON)
if(PELCFG_CROSS_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PELCFG_CROSS_QEMU} -L ${PELCFG_CROSS_ROOT})
endif()
