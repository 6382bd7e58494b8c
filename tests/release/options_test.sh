#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# options_test.sh SOURCE_DIR
# The options that leave parts out (docs/building.md) configure with the
# tests on, as a user or packager gives them (each in a fresh tree,
# nothing built).
set -uo pipefail
src=$1
export LC_ALL=C
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
# (PELCFG_MAINTAINER is only a string; the reproducible test configures
# without any other architecture.)
options=(-DPELCFG_DOS=OFF -DPELCFG_WINDOWS=OFF -DPELCFG_CROSS_ARCHITECTURES=armhf -DPELCFG_LINUX_TREES=OFF)
for option in "${options[@]}"; do
  tree=$tmp/tree
  rm -rf "$tree"
  if cmake -S "$src" -B "$tree" -DBUILD_TESTING=ON "$option" >"$tmp/log" 2>&1; then
    echo "configures: $option"
  else
    echo "FAIL: the configure with the tests and $option: $(grep -A5 'CMake Error' "$tmp/log" | head -12)"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "options: all ${#options[@]} configure with the tests on"
[ "$failures" -eq 0 ]
