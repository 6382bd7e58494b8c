#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# deb_test.sh DEB BUILD_DIR SOURCE_DIR VERSION
# The Debian package as dpkg and lintian see it: the staged make install
# under /usr, the program stripped, the manual page compressed, the
# documents Debian asks for, and no lintian error.
set -uo pipefail
deb=$1 build=$2 src=$3 version=$4
export LC_ALL=C
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -s "$deb" ] || { echo "FAIL: $deb is missing"; exit 1; }
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (Debian: lintian)"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pelcfg ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version-1" ] || fail "Version is '$(field Version)', want $version-1"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is '$(field Architecture)'"
field Depends | grep -q '^libc6 (>= 2\.[0-9]*)' || fail "Depends does not name libc6: '$(field Depends)'"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort | tr '\n' ' ')
want="./usr/bin/pelcfg ./usr/share/doc/pelcfg/README.md ./usr/share/doc/pelcfg/changelog.Debian.gz "
want="$want./usr/share/doc/pelcfg/changelog.gz ./usr/share/doc/pelcfg/copyright ./usr/share/man/man1/pelcfg.1.gz "
[ "$files" = "$want" ] || fail "the package holds '$files', want '$want'"
owners=$(dpkg-deb -c "$deb" | awk '{ print $2 }' | sort -u | tr '\n' ' ')
[ "$owners" = "root/root " ] || fail "entries owned by '$owners', not root/root"

dpkg-deb -x "$deb" "$tmp/root"
program=$tmp/root/usr/bin/pelcfg
! readelf -S -W "$program" | grep -qE '\.(symtab|debug_)' || fail "usr/bin/pelcfg is not stripped"
strip -o "$tmp/stripped" "$build/pelcfg"
cmp -s "$tmp/stripped" "$program" || fail "usr/bin/pelcfg is not the built pelcfg, stripped"
gzip -t "$tmp/root/usr/share/man/man1/pelcfg.1.gz" || fail "pelcfg.1.gz is not gzip"
zcat "$tmp/root/usr/share/man/man1/pelcfg.1.gz" | grep -q "^\.TH PELCFG 1 [^ ]* \"pelcfg $version\"" ||
  fail "the packed manual page is not the one of pelcfg $version"
docs=$tmp/root/usr/share/doc/pelcfg
zcat "$docs/changelog.gz" | cmp -s - "$src/NEWS" || fail "changelog.gz is not NEWS"
cmp -s "$docs/README.md" "$src/README.md" || fail "README.md is not the README"
zcat "$docs/changelog.Debian.gz" | head -1 | grep -q "^pelcfg ($version-1) " || fail "changelog.Debian.gz is not of $version-1"
# The copyright file in Debian's machine-readable format, with the licence in full.
copyright=$docs/copyright
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
  fail "copyright is not in the machine-readable format"
grep -qx 'Files: \*' "$copyright" || fail "copyright has no Files: * paragraph"
grep -qx 'Copyright: 2026 the pelcfg authors' "$copyright" || fail "copyright does not name the authors"
[ "$(grep -c '^License: Expat$' "$copyright")" -eq 2 ] || fail "copyright does not give the Expat (MIT) licence"
sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed -n '/^License: Expat$/,$p' | tail -n +2 |
  sed -e 's/^ //' -e 's/^\.$//' >"$tmp/licence"
sed -e '1,/^Copyright/d' "$src/LICENSE" | sed '1{/^$/d}' | cmp -s - "$tmp/licence" ||
  fail "the licence text in copyright is not LICENSE's"

# lintian: no error. One warning stays, and is expected:
#   initial-upload-closes-no-bugs: the package is made outside Debian's
#   archive, so its one changelog entry closes no ITP bug.
lintian --pedantic --no-tag-display-limit "$deb" >"$tmp/lintian" 2>&1
lintian_status=$?
grep -v '^running with root privileges' "$tmp/lintian" >"$tmp/tags"
errors=$(grep -c '^E:' "$tmp/tags")
[ "$errors" -eq 0 ] || fail "lintian reports errors: $(grep '^E:' "$tmp/tags")"
[ "$lintian_status" -eq 0 ] || [ "$errors" -gt 0 ] || fail "lintian failed: $(cat "$tmp/tags")"
unexpected=$(grep -E '^[WIP]:' "$tmp/tags" | grep -v ' initial-upload-closes-no-bugs ')
[ -z "$unexpected" ] || fail "lintian says more than the one expected warning: $unexpected"

[ "$failures" -eq 0 ] && echo "debian package: $(dpkg-deb -c "$deb" | wc -l) entries, lintian without errors, all checks passed"
[ "$failures" -eq 0 ]
