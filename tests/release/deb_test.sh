#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# deb_test.sh DEB ARCH PROGRAM SOURCE_DIR VERSION TOOLS PACKAGES
# One Debian package as dpkg and lintian see it: the program built for ARCH
# (PROGRAM) under /usr, stripped as Debian strips it (TOOLS: the prefix of
# ARCH's binutils, "-" for this machine's) and hardened as Debian builds
# it, the manual page compressed, the documents Debian asks for, Depends as
# dpkg-shlibdeps finds them (for another ARCH in its unpacked packages,
# PACKAGES), and lintian with every tag shown saying nothing but what the
# package overrides itself, each override with its reason.
set -uo pipefail
deb=$1 arch=$2 built=$3 src=$4 version=$5 tools=$6 packages=$7
export LC_ALL=C
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
tool() { if [ "$tools" = - ]; then echo "$1"; else echo "$tools-$1"; fi; }

[ -s "$deb" ] || { echo "FAIL: $deb is missing"; exit 1; }
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (Debian: lintian)"; exit 1; }
command -v dpkg-shlibdeps >/dev/null || { echo "FAIL: dpkg-shlibdeps is not installed (Debian: dpkg-dev)"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pelcfg ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version-1" ] || fail "Version is '$(field Version)', want $version-1"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', want $arch"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort | tr '\n' ' ')
want="./usr/bin/pelcfg ./usr/share/doc/pelcfg/README.md ./usr/share/doc/pelcfg/changelog.Debian.gz "
want="$want./usr/share/doc/pelcfg/changelog.gz ./usr/share/doc/pelcfg/copyright ./usr/share/lintian/overrides/pelcfg "
want="$want./usr/share/man/man1/pelcfg.1.gz "
[ "$files" = "$want" ] || fail "the package holds '$files', want '$want'"
owners=$(dpkg-deb -c "$deb" | awk '{ print $2 }' | sort -u | tr '\n' ' ')
[ "$owners" = "root/root " ] || fail "entries owned by '$owners', not root/root"

dpkg-deb -x "$deb" "$tmp/root"
program=$tmp/root/usr/bin/pelcfg
sections=$(readelf -S -W "$program")
! grep -qE '\.(symtab|debug_|comment)' <<<"$sections" || fail "usr/bin/pelcfg is not stripped as Debian strips it"
"$(tool strip)" --remove-section=.comment --remove-section=.note -o "$tmp/stripped" "$built"
cmp -s "$tmp/stripped" "$program" || fail "usr/bin/pelcfg is not $built, stripped"
# Debian's hardening: bound now, a stack protector, fortified calls.
grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<<"$(readelf -d -W "$program")" || fail "usr/bin/pelcfg is not bound now"
symbols=$(readelf --dyn-syms -W "$program")
grep -q __stack_chk_fail <<<"$symbols" || fail "usr/bin/pelcfg has no stack protector"
grep -qE '__[a-z]+_chk' <<<"$(grep -v __stack_chk_fail <<<"$symbols")" || fail "usr/bin/pelcfg calls no fortified function"

# Depends: what dpkg-shlibdeps finds for the packed program, and a package
# in it for every library the program needs.
mkdir -p "$tmp/shlibdeps/debian" "$tmp/root/DEBIAN"
printf 'Source: pelcfg\n\nPackage: pelcfg\nArchitecture: any\n' >"$tmp/shlibdeps/debian/control"
options=()
if [ "$packages" != - ]; then
  for package in "$packages"/*/; do options+=("-S${package%/}"); done
fi
shlibdeps=$(cd "$tmp/shlibdeps" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O "${options[@]}" "-e$program" 2>"$tmp/shlibdeps.log" |
            sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibdeps" ] || fail "dpkg-shlibdeps found nothing: $(cat "$tmp/shlibdeps.log")"
[ "$(field Depends)" = "$shlibdeps" ] || fail "Depends is '$(field Depends)', dpkg-shlibdeps says '$shlibdeps'"
declare -A package_of=([libc.so.6]=libc6 [libstdc++.so.6]=libstdc++6 [libgcc_s.so.1]=libgcc-s1 [libtinfo.so.6]=libtinfo6)
for needed in $("$(tool objdump)" -p "$program" | awk '$1 == "NEEDED" { print $2 }'); do
  case $needed in ld-linux*) continue ;; esac
  want_package=${package_of[$needed]:-}
  [ -n "$want_package" ] || { fail "usr/bin/pelcfg needs $needed, which this test knows no package of"; continue; }
  field Depends | tr ',' '\n' | awk '{ print $1 }' | grep -qxF "$want_package" ||
    fail "usr/bin/pelcfg needs $needed, but Depends has no $want_package"
done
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

# lintian with every tag shown, overridden ones too: nothing but the
# package's own overrides, each with its reason above it in the file.
overrides=$tmp/root/usr/share/lintian/overrides/pelcfg
[ -s "$overrides" ] || { fail "the package has no lintian overrides"; overrides=/dev/null; }
awk '/^pelcfg: / && previous !~ /^# ./ { print "the override \"" $0 "\" has no reason above it" } { previous = $0 }' \
  "$overrides" >"$tmp/unexplained"
[ ! -s "$tmp/unexplained" ] || fail "$(cat "$tmp/unexplained")"
lintian --pedantic -I -E --show-overrides --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>&1
lintian_status=$?
grep -v -e '^running with root privileges' -e '^N: ' "$tmp/lintian" >"$tmp/tags"
[ "$lintian_status" -eq 0 ] || fail "lintian failed ($lintian_status): $(cat "$tmp/tags")"
unexpected=$(grep -v '^O: ' "$tmp/tags")
[ -z "$unexpected" ] || fail "lintian says more than the package's overrides: $unexpected"
overridden=$(sed -n 's/^O: \(pelcfg: [^ ]*\).*/\1/p' "$tmp/tags" | sort -u | tr '\n' ' ')
listed=$(grep '^pelcfg: ' "$overrides" | awk '{ print $1, $2 }' | sort -u | tr '\n' ' ')
[ "$overridden" = "$listed" ] || fail "lintian used the overrides '$overridden', the package has '$listed'"

[ "$failures" -eq 0 ] && echo "debian package $arch: $(dpkg-deb -c "$deb" | wc -l) entries, Depends: $(field Depends); lintian: only its overrides"
[ "$failures" -eq 0 ]
