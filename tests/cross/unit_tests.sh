#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# unit_tests.sh ARCH QEMU ROOT LIST
# Another architecture's unit test programs (LIST: one a line, as its
# build tree writes them) under qemu-user, with the libraries of its
# unpacked packages (ROOT): each program once, all of its tests.
set -uo pipefail
arch=$1 qemu=$2 root=$3 list=$4
[ -s "$list" ] || { echo "FAIL: no unit test programs listed in $list"; exit 1; }
failures=0 programs=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
while IFS= read -r program; do
  [ -n "$program" ] || continue
  programs=$((programs + 1))
  if "$qemu" -L "$root" "$program" --gtest_brief=1 >"$log" 2>&1; then
    echo "$(basename "$program"): $(grep -E '^\[  PASSED  \]' "$log")"
  else
    echo "FAIL: $(basename "$program") on $arch:"
    cat "$log"
    failures=$((failures + 1))
  fi
done <"$list"
[ "$failures" -eq 0 ] && echo "$arch: $programs unit test programs passed under $(basename "$qemu")"
[ "$failures" -eq 0 ]
