# SPDX-License-Identifier: MIT
# cmake -DSOURCE=DIR -DSTAMP=FILE -P commit_stamp.cmake: FILE holds the id
# of DIR's last commit, written only when that changes, so that what
# depends on it is made again after a commit and not otherwise.
execute_process(COMMAND git -C "${SOURCE}" rev-parse HEAD OUTPUT_VARIABLE commit ERROR_QUIET)
set(old "")
if(EXISTS "${STAMP}")
  file(READ "${STAMP}" old)
endif()
if(NOT old STREQUAL commit)
  file(WRITE "${STAMP}" "${commit}")
endif()
