#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# screenshot_test.sh MAKE_SCREENSHOTS BUILD_DIR DOCS_DIR
# The whole make screenshot pipeline, into a temporary folder: DOSBox runs
# the font dumper and PELCFG.COM on both key scripts (the script itself
# checks the font and the snapshots' colours), and two 640x400 PNGs come
# out, different from each other and the same as the README's pictures in
# DOCS_DIR, so that those stay the program's real screen.
set -uo pipefail
script=$1 build=$2 docs=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

bash "$script" "$build" "$tmp/out" || { echo "FAIL: make_screenshots.sh failed"; exit 1; }
be32() { od -An -tu1 -j "$2" -N 4 "$1" | awk '{ print ($1 * 16777216) + ($2 * 65536) + ($3 * 256) + $4 }'; }
for png in screen.png screen-colours.png; do
  file=$tmp/out/$png
  [ -s "$file" ] || { fail "$png was not written"; continue; }
  [ "$(od -An -tx1 -N 8 "$file" | tr -d ' ')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  [ "$(be32 "$file" 16)x$(be32 "$file" 20)" = 640x400 ] || fail "$png is $(be32 "$file" 16)x$(be32 "$file" 20), not 640x400"
done
! cmp -s "$tmp/out/screen.png" "$tmp/out/screen-colours.png" || fail "the two pictures are the same"
for png in screen.png screen-colours.png; do
  cmp -s "$tmp/out/$png" "$docs/$png" ||
    fail "$docs/$png is not what PELCFG.COM shows now: run make screenshot and commit it"
done

[ "$failures" -eq 0 ] && echo "screenshot pipeline: both pictures rendered from DOSBox"
[ "$failures" -eq 0 ]
