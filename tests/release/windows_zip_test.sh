#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# windows_zip_test.sh ZIP EXE MANUAL LICENSE
# The Windows zip as a player unpacks it: exactly pelcfg.exe, the program
# that was built, stripped, needing no DLL beyond Windows' own;
# PELCFG-WINDOWS.TXT, the manual (with its version filled in) in UTF-8 with
# CR LF, under a name that the DOS zip's PELCFG.TXT does not overwrite;
# and LICENSE.TXT.
set -uo pipefail
zip=$1 exe=$2 source=$3 licence=$4
. "$(dirname "$0")/zip_checks.sh"
unpack_zip "$zip" "$exe" "LICENSE.TXT PELCFG-WINDOWS.TXT pelcfg.exe "
check_licence "$tmp/x/LICENSE.TXT" "$licence"

cmp -s "$exe" "$tmp/x/pelcfg.exe" || fail "pelcfg.exe in the zip is not the built $exe"
[ "$(head -c 2 "$tmp/x/pelcfg.exe")" = MZ ] || fail "pelcfg.exe is no Windows program"
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
if [ -n "$objdump" ]; then
  debug=$("$objdump" -h "$tmp/x/pelcfg.exe" | awk '$2 ~ /^\.debug/ { printf "%s ", $2 }')
  [ -z "$debug" ] || fail "pelcfg.exe is not stripped: $debug"
  "$objdump" -t "$tmp/x/pelcfg.exe" | grep -q 'no symbols' || fail "pelcfg.exe keeps its symbol table"
  dlls=$("$objdump" -p "$tmp/x/pelcfg.exe" | awk '/DLL Name:/ { print toupper($3) }' | sort | tr '\n' ' ')
  [ -n "$dlls" ] || fail "no imports read from pelcfg.exe"
  for dll in $dlls; do
    case $dll in
      KERNEL32.DLL|MSVCRT.DLL|USER32.DLL|ADVAPI32.DLL) ;;
      *) fail "pelcfg.exe needs $dll, which Windows does not have" ;;
    esac
  done
else
  fail "no objdump to read pelcfg.exe's imports"
fi

txt=$tmp/x/PELCFG-WINDOWS.TXT
[ -s "$txt" ] || { echo "FAIL: PELCFG-WINDOWS.TXT is missing or empty"; exit 1; }
iconv -f UTF-8 -t UTF-8 "$txt" >/dev/null 2>&1 || fail "PELCFG-WINDOWS.TXT is not UTF-8"
check_crlf "$txt"
lines=$(LC_ALL=C tr -cd '\n' <"$txt" | wc -c)
LC_ALL=C tr -d '\r' <"$txt" | cmp -s - "$source" || fail "PELCFG-WINDOWS.TXT without its CRs is not $source"
long=$(awk '{ sub(/\r$/, "") } length($0) > 78 { printf "%d ", NR }' "$txt")
[ -z "$long" ] || fail "PELCFG-WINDOWS.TXT lines over 78 characters: $long"

[ "$failures" -eq 0 ] && echo "windows zip: $(unzip -Z1 "$zip" | wc -l) files, $lines manual lines, all checks passed"
[ "$failures" -eq 0 ]
