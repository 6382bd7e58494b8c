# SPDX-License-Identifier: MIT
# Sourced by the zip tests: a scratch folder, failure counting, and the
# checks every zip shares.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# unpack_zip ZIP PROGRAM ENTRIES: the zip and the built program are there,
# the zip holds exactly ENTRIES (sorted, each followed by a blank) and is
# unpacked into $tmp/x. Ends the test where nothing more can be checked.
unpack_zip() {
  local zip=$1 program=$2 want=$3
  command -v unzip >/dev/null || { echo "FAIL: unzip is not installed (Debian: unzip)"; exit 1; }
  [ -s "$zip" ] || { echo "FAIL: $zip is missing"; exit 1; }
  [ -s "$program" ] || { echo "FAIL: $program is missing"; exit 1; }
  unzip -tq "$zip" >"$tmp/log" 2>&1 || fail "unzip -t: $(cat "$tmp/log")"
  local entries
  entries=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
  [ "$entries" = "$want" ] || fail "entries are '$entries', want '$want'"
  mkdir "$tmp/x"
  unzip -q "$zip" -d "$tmp/x" || { echo "FAIL: cannot unpack $zip"; exit 1; }
}

# check_crlf FILE: every LF after a CR, every CR before an LF, CR LF at the end.
check_crlf() {
  local file=$1 name
  name=$(basename "$1")
  local lone_lf lone_cr lines
  lone_lf=$(LC_ALL=C awk '!/\r$/' "$file" | wc -l)
  [ "$lone_lf" -eq 0 ] || fail "$name has $lone_lf lines without CR before LF"
  lone_cr=$(LC_ALL=C tr -d '\n' <"$file" | LC_ALL=C tr -cd '\r' | wc -c)
  lines=$(LC_ALL=C tr -cd '\n' <"$file" | wc -c)
  [ "$lone_cr" -eq "$lines" ] || fail "$name has $lone_cr CRs for $lines LFs"
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "$name does not end with CR LF"
}

# check_licence FILE LICENSE: the licence for DOS and Windows: LICENSE in
# plain ASCII with CR LF.
check_licence() {
  local file=$1 licence=$2
  [ -s "$file" ] || { fail "$(basename "$file") is missing or empty"; return; }
  check_crlf "$file"
  local bad
  bad=$(LC_ALL=C tr -d '\r\n\040-\176' <"$file" | wc -c)
  [ "$bad" -eq 0 ] || fail "$(basename "$file") has $bad bytes outside printable ASCII"
  LC_ALL=C tr -d '\r' <"$file" | cmp -s - "$licence" || fail "$(basename "$file") without its CRs is not $licence"
}
