#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# dos_zip_test.sh ZIP COM MANUAL LICENSE
# The DOS zip as a player unpacks it: exactly PELCFG.COM, the program that
# was built, PELCFG.TXT, the manual (with its version filled in) in DOS
# form, and LICENSE.TXT.
set -uo pipefail
zip=$1 com=$2 source=$3 licence=$4
. "$(dirname "$0")/zip_checks.sh"
unpack_zip "$zip" "$com" "LICENSE.TXT PELCFG.COM PELCFG.TXT "
check_licence "$tmp/x/LICENSE.TXT" "$licence"

cmp -s "$com" "$tmp/x/PELCFG.COM" || fail "PELCFG.COM in the zip is not the built $com"

txt=$tmp/x/PELCFG.TXT
[ -s "$txt" ] || { echo "FAIL: PELCFG.TXT is missing or empty"; exit 1; }
# Bytes: printable ASCII, code page 437's upper half, CR and LF; no other
# control byte (a tab, a Ctrl-Z, a NUL) and no 0x7F.
bad=$(LC_ALL=C tr -d '\r\n\040-\176\200-\377' <"$txt" | wc -c)
[ "$bad" -eq 0 ] || fail "PELCFG.TXT has $bad control bytes"
check_crlf "$txt"
lines=$(LC_ALL=C tr -cd '\n' <"$txt" | wc -c)
long=$(LC_ALL=C awk '{ sub(/\r$/, "") } length($0) > 78 { printf "%d ", NR }' "$txt")
[ -z "$long" ] || fail "PELCFG.TXT lines over 78 characters: $long"
# Code page 437 that reads back as the manual's source: no character lost
# or mangled on the way (UTF-8 bytes passed through would be valid bytes
# above, but not this).
if iconv -f CP437 -t UTF-8 "$txt" | LC_ALL=C tr -d '\r' >"$tmp/back"; then
  cmp -s "$tmp/back" "$source" || fail "PELCFG.TXT read as code page 437 is not $source"
else
  fail "PELCFG.TXT is not code page 437"
fi

[ "$failures" -eq 0 ] && echo "dos zip: $(unzip -Z1 "$zip" | wc -l) files, $lines manual lines, all checks passed"
[ "$failures" -eq 0 ]
