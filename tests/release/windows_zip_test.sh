#!/usr/bin/env bash
# windows_zip_test.sh ZIP EXE MANUAL_SOURCE
# The Windows zip as a player unpacks it: exactly pelcfg.exe, the program
# that was built and needs no DLL beyond Windows' own, and PELCFG.TXT, the
# manual in UTF-8 with CR LF.
set -uo pipefail
zip=$1 exe=$2 source=$3
. "$(dirname "$0")/zip_checks.sh"
unpack_zip "$zip" "$exe" "PELCFG.TXT pelcfg.exe "

cmp -s "$exe" "$tmp/x/pelcfg.exe" || fail "pelcfg.exe in the zip is not the built $exe"
[ "$(head -c 2 "$tmp/x/pelcfg.exe")" = MZ ] || fail "pelcfg.exe is no Windows program"
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
if [ -n "$objdump" ]; then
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

txt=$tmp/x/PELCFG.TXT
[ -s "$txt" ] || { echo "FAIL: PELCFG.TXT is missing or empty"; exit 1; }
iconv -f UTF-8 -t UTF-8 "$txt" >/dev/null 2>&1 || fail "PELCFG.TXT is not UTF-8"
check_crlf "$txt"
lines=$(LC_ALL=C tr -cd '\n' <"$txt" | wc -c)
LC_ALL=C tr -d '\r' <"$txt" | cmp -s - "$source" || fail "PELCFG.TXT without its CRs is not $source"
long=$(awk '{ sub(/\r$/, "") } length($0) > 78 { printf "%d ", NR }' "$txt")
[ -z "$long" ] || fail "PELCFG.TXT lines over 78 characters: $long"

[ "$failures" -eq 0 ] && echo "windows zip: $(unzip -Z1 "$zip" | wc -l) files, $lines manual lines, all checks passed"
[ "$failures" -eq 0 ]
