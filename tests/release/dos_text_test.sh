#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The DOS text converter: what it makes of good input, and what it refuses.
set -uo pipefail
convert=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# name | source bytes (printf format) | expected output bytes (printf format), or "refused"
cases=(
  "plain lines|one\ntwo\n|one\r\ntwo\r\n"
  "empty lines kept|a\n\nb\n|a\r\n\r\nb\r\n"
  "box drawing and accents to code page 437|\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 caf\xc3\xa9\n|\xc9\xcd\xbb caf\x82\r\n"
  "78 characters fit|$(printf 'x%.0s' {1..78})\n|$(printf 'x%.0s' {1..78})\r\n"
  "78 characters counted as characters, not UTF-8 bytes|$(printf '\xe2\x95\x90%.0s' {1..78})\n|$(printf '\xcd%.0s' {1..78})\r\n"
  "79 characters|$(printf 'x%.0s' {1..79})\n|refused"
  "a character outside code page 437|price \xe2\x82\xac5\n|refused"
  "a tab|a\tb\n|refused"
  "CR LF already in the source|a\r\n|refused"
  "no line feed at the end|a\nb|refused"
  "empty source||refused"
  "invalid UTF-8|\xff\xfe\n|refused"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name source expected <<<"$case"
  printf "$source" >"$tmp/in"
  rm -f "$tmp/out"
  if bash "$convert" "$tmp/in" "$tmp/out" 2>"$tmp/err"; then
    if [ "$expected" = refused ]; then
      fail "$name: converted, should be refused"
    else
      printf "$expected" >"$tmp/want"
      cmp -s "$tmp/want" "$tmp/out" || fail "$name: output $(od -An -tx1 "$tmp/out" | head -c 200)"
    fi
  else
    if [ "$expected" != refused ]; then
      fail "$name: refused: $(cat "$tmp/err")"
    else
      [ ! -e "$tmp/out" ] || fail "$name: refused but left an output file"
      [ -s "$tmp/err" ] || fail "$name: refused without saying why"
    fi
  fi
  # No temporary file stays behind beside the output.
  leftovers=$(find "$tmp" -name 'out.*' | wc -l)
  [ "$leftovers" -eq 0 ] || { fail "$name: temporary files left"; rm -f "$tmp"/out.*; }
done

echo "${#cases[@]} cases, $failures failed"
[ "$failures" -eq 0 ]
