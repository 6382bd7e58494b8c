#!/usr/bin/env bash
# dos_zip_test.sh ZIP COM MANUAL_SOURCE
# The DOS zip as a player unpacks it: exactly PELCFG.COM, the program that
# was built, and PELCFG.TXT, the manual in DOS form.
set -uo pipefail
zip=$1 com=$2 source=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

command -v unzip >/dev/null || { echo "FAIL: unzip is not installed (Debian: unzip)"; exit 1; }
[ -s "$zip" ] || { echo "FAIL: $zip is missing"; exit 1; }
[ -s "$com" ] || { echo "FAIL: $com is missing"; exit 1; }

unzip -tq "$zip" >"$tmp/log" 2>&1 || fail "unzip -t: $(cat "$tmp/log")"
entries=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$entries" = "PELCFG.COM PELCFG.TXT " ] || fail "entries are '$entries', want PELCFG.COM and PELCFG.TXT"
mkdir "$tmp/x"
unzip -q "$zip" -d "$tmp/x" || { echo "FAIL: cannot unpack $zip"; exit 1; }

cmp -s "$com" "$tmp/x/PELCFG.COM" || fail "PELCFG.COM in the zip is not the built $com"

txt=$tmp/x/PELCFG.TXT
[ -s "$txt" ] || { echo "FAIL: PELCFG.TXT is missing or empty"; exit 1; }
# Bytes: printable ASCII, code page 437's upper half, CR and LF; no other
# control byte (a tab, a Ctrl-Z, a NUL) and no 0x7F.
bad=$(LC_ALL=C tr -d '\r\n\040-\176\200-\377' <"$txt" | wc -c)
[ "$bad" -eq 0 ] || fail "PELCFG.TXT has $bad control bytes"
# Line ends: every LF after a CR, every CR before an LF, CR LF at the end.
lone_lf=$(LC_ALL=C awk '!/\r$/' "$txt" | wc -l)
[ "$lone_lf" -eq 0 ] || fail "PELCFG.TXT has $lone_lf lines without CR before LF"
lone_cr=$(LC_ALL=C tr -d '\n' <"$txt" | LC_ALL=C tr -cd '\r' | wc -c)
lines=$(LC_ALL=C tr -cd '\n' <"$txt" | wc -c)
[ "$lone_cr" -eq "$lines" ] || fail "PELCFG.TXT has $lone_cr CRs for $lines LFs"
[ "$(tail -c 2 "$txt" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "PELCFG.TXT does not end with CR LF"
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
