#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# dos_text.sh SOURCE OUTPUT
# A UTF-8 text with LF line ends becomes a DOS text: code page 437, CR LF,
# at most 78 characters a line, so that TYPE and EDIT show it on an 80-column
# screen without wrapping. Refuses (exit 1, nothing written) anything it
# cannot convert faithfully.
set -euo pipefail
source=$1 output=$2
max=78

fail() { echo "$source: $*" >&2; exit 1; }

[ -s "$source" ] || fail "missing or empty"
[ "$(tail -c 1 "$source" | od -An -tx1 | tr -d ' ')" = 0a ] || fail "does not end with a line feed"
if LC_ALL=C grep -q $'\r' "$source"; then fail "has carriage returns: keep the source in LF form"; fi
if LC_ALL=C grep -q $'\t' "$source"; then fail "has tabs: DOS viewers expand them differently"; fi

tmp=$(mktemp "${output}.XXXXXX")
trap 'rm -f "$tmp" "$tmp.crlf"' EXIT
iconv -f UTF-8 -t CP437 "$source" >"$tmp" || fail "has characters outside code page 437"
# One byte a character in code page 437, so bytes are columns.
long=$(LC_ALL=C awk -v max=$max 'length($0) > max { printf "%d (%d characters) ", NR, length($0) }' "$tmp")
[ -z "$long" ] || fail "lines longer than $max characters: $long"
LC_ALL=C awk '{ printf "%s\r\n", $0 }' "$tmp" >"${tmp}.crlf"
mv "${tmp}.crlf" "$output"
