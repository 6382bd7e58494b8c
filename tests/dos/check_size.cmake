# SPDX-License-Identifier: MIT
# cmake -DFILE=... -DLIMIT=bytes -P check_size.cmake: fails when FILE is
# missing or not smaller than LIMIT.
if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "${FILE} is missing")
endif()
file(SIZE "${FILE}" size)
if(NOT size LESS LIMIT)
  message(FATAL_ERROR "${FILE} is ${size} bytes, the limit is below ${LIMIT}")
endif()
message(STATUS "${FILE}: ${size} bytes (limit below ${LIMIT})")
