#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# manual_page_test.sh SOURCE_DIR BUILD_DIR
# The installed page, found by name as `man pelcfg` finds it, renders
# without a warning and carries the sections a reader looks for.
set -uo pipefail
src=$1 build=$2
# Run by ctest under make test: the make below is a fresh one, not a part
# of that make's job server.
unset MAKEFLAGS MFLAGS MAKELEVEL
command -v man >/dev/null || { echo "FAIL: man is not installed (Debian: man-db)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

make -s -C "$src" install BUILD="$build" DESTDIR="$tmp" PREFIX=/usr >"$tmp/install.log" 2>&1 ||
  { echo "FAIL: make install: $(tail -5 "$tmp/install.log")"; exit 1; }

export MANWIDTH=80 MAN_KEEP_FORMATTING= LC_ALL=C.UTF-8
MANPAGER=cat PAGER=cat man --warnings -M "$tmp/usr/share/man" pelcfg >"$tmp/page" 2>"$tmp/warnings" ||
  fail "man pelcfg failed: $(cat "$tmp/warnings")"
[ ! -s "$tmp/warnings" ] || fail "man pelcfg warns: $(cat "$tmp/warnings")"
MANPAGER=cat man --warnings -l "$src/docs/pelcfg.1" >/dev/null 2>"$tmp/warnings" || fail "man -l failed"
[ ! -s "$tmp/warnings" ] || fail "man -l warns: $(cat "$tmp/warnings")"
# mandoc's checks too, style included (over-long source lines, say).
if command -v mandoc >/dev/null; then
  mandoc -Tlint -W style "$tmp/usr/share/man/man1/pelcfg.1" >"$tmp/lint" 2>&1 || fail "mandoc -Tlint: $(cat "$tmp/lint")"
  [ ! -s "$tmp/lint" ] || fail "mandoc -Tlint: $(cat "$tmp/lint")"
else
  fail "mandoc is not installed (Debian: mandoc)"
fi

col -b <"$tmp/page" >"$tmp/text" 2>/dev/null || cp "$tmp/page" "$tmp/text"
for section in NAME SYNOPSIS DESCRIPTION KEYS FILES "EXIT STATUS" ENVIRONMENT "DOS AND TERMINAL BUILDS" COPYRIGHT \
               "SEE ALSO"; do
  grep -q "^$section\$" "$tmp/text" || fail "no section $section"
done
# Justified lines spread their words: compare with single spaces.
tr -s ' \t' '  ' <"$tmp/text" >"$tmp/words"
for word in PEL.CFG COLORTERM TERM 255 /dev/tty SIGINT Hilighted "80x24 (it is" "MIT licence"; do
  grep -qF -- "$word" "$tmp/words" || fail "the rendered page does not mention $word"
done
# The game's label stays whole: no break, and no hyphen, after its "(".
grep -q '(Hilighted' "$tmp/text" || fail "the page breaks \"(\" from \"Hilighted text:\": $(grep -n -A1 '(.\?$' "$tmp/text" | head -4)"
long=$(awk 'length($0) > 80 { printf "%d ", NR }' "$tmp/text")
[ -z "$long" ] || fail "lines wider than MANWIDTH=80: $long"

[ "$failures" -eq 0 ] && echo "manual page: $(wc -l <"$tmp/text") lines, renders without warnings"
[ "$failures" -eq 0 ]
