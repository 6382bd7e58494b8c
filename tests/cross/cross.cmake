# SPDX-License-Identifier: MIT
# The terminal build for other architectures (cmake/linux_targets.cmake)
# under qemu-user: each tree's unit tests, and the end-to-end scenario table
# on its static program (and a PEL.CFG of 3 GiB or dated 2040, which only
# 64-bit sizes and times take on i386 and armhf), through a wrapper in its
# place that starts it under qemu. The same host-built runner as e2e.static
# reads the screen.

foreach(tested ${PELCFG_LINUX_TESTED})
  pelcfg_fields("${tested}" arch qemu root tree)
  add_test(NAME cross.${arch}.unit_tests
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/unit_tests.sh ${arch} ${qemu} ${root} ${tree}/unit_tests.list)
  set_tests_properties(cross.${arch}.unit_tests PROPERTIES LABELS cross TIMEOUT 300 COST 100)

  set(wrapper ${CMAKE_BINARY_DIR}/cross/${arch}/pelcfg)
  file(WRITE ${CMAKE_BINARY_DIR}/cross/${arch}.in "#!/bin/sh\nexec '${qemu}' '${tree}/static/pelcfg' \"$@\"\n")
  file(COPY ${CMAKE_BINARY_DIR}/cross/${arch}.in DESTINATION ${CMAKE_BINARY_DIR}/cross/${arch}
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(RENAME ${CMAKE_BINARY_DIR}/cross/${arch}/${arch}.in ${wrapper})
  gtest_discover_tests(static_e2e_tests TEST_PREFIX e2e.cross.${arch}.
    TEST_FILTER "${static_e2e_filter}:TerminalEndToEnd.EverySignalThatEndsAProcessHandsTheTerminalBack:LargeOrLatePelCfg.*"
    DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT 60 LABELS cross ENVIRONMENT PELCFG_E2E_QEMU_PROGRAM=${wrapper})
endforeach()
