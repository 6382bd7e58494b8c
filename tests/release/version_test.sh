#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# version_test.sh SOURCE_DIR BUILD_DIR RELEASE_DIR [WINE WINE_PREFIX]
# One version everywhere: what cmake/version.cmake sets, against every place
# a user or a package manager reads it, as one table.
set -uo pipefail
src=$1 build=$2 release=$3 wine=${4:-} prefix=${5:-}
export LC_ALL=C
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

version=$(sed -n 's/^set(PELCFG_VERSION \([^ )]*\))$/\1/p' "$src/cmake/version.cmake")
[ -n "$version" ] || { echo "FAIL: no set(PELCFG_VERSION ...) in cmake/version.cmake"; exit 1; }

# Each row: where, and the version found there ("" when none was found).
rows=()
row() { rows+=("$1|$2"); }
first_word_after() {   # PREFIX: the word after PREFIX on the first line that starts with it
  sed -n "s/^$1\\([^ ]*\\).*/\\1/p" | head -1
}
unzip_file() { unzip -p "$1" "$2" 2>/dev/null | tr -d '\r'; }

row "pelcfg --version" "$("$build/pelcfg" --version | first_word_after 'pelcfg ')"
row "static pelcfg --version" "$("$build/static/pelcfg" --version | first_word_after 'pelcfg ')"
if [ -n "$wine" ]; then
  row "pelcfg.exe --version (Wine)" "$(WINEPREFIX=$prefix WINEDEBUG=-all HOME=$prefix/home "$wine" "$build/pelcfg.exe" --version \
      2>/dev/null | tr -d '\r' | first_word_after 'pelcfg ')"
fi
row "string in PELCFG.COM" "$(strings -n 6 "$build/PELCFG.COM" | first_word_after 'pelcfg ')"

exe=$build/pelcfg.exe
# The version resource: its strings (UTF-16), and the numbers of its fixed
# part, which follow the signature FEEF04BD and the structure's version.
row "pelcfg.exe FileVersion" "$(strings -el -n 1 "$exe" | grep -A1 -x FileVersion | sed -n 2p)"
row "pelcfg.exe ProductVersion" "$(strings -el -n 1 "$exe" | grep -A1 -x ProductVersion | sed -n 2p)"
offset=$(grep -obUaP '\xbd\x04\xef\xfe' "$exe" | head -1 | cut -d: -f1)
if [ -n "$offset" ]; then
  read -r ms ls < <(od -An -tu4 -j $((offset + 8)) -N 8 "$exe")
  numbers="$((ms >> 16)).$((ms & 0xffff)).$((ls >> 16)).$((ls & 0xffff))"
  # 1.1 is 1.1.0.0 there.
  row "pelcfg.exe fixed file version" "$(sed -E 's/(\.0)+$//' <<<"$numbers")"
else
  row "pelcfg.exe fixed file version" ""
fi

# The static programs of the other machines' tarballs, under qemu-user.
for machine in aarch64:aarch64 armv7:arm i686:i386; do
  name=${machine%%:*} qemu=$(command -v "qemu-${machine#*:}-static" || true)
  row "static pelcfg --version ($name, qemu)" "$([ -n "$qemu" ] &&
      tar -xzOf "$release/pelcfg-$version-linux-$name.tar.gz" "pelcfg-$version-linux-$name/pelcfg" >"$tmp/pelcfg-$name" &&
      chmod +x "$tmp/pelcfg-$name" && "$qemu" "$tmp/pelcfg-$name" --version | first_word_after 'pelcfg ')"
done

# Made only from a git checkout: not in an unpacked source tarball.
with_git=yes
[ -e "$release/pelcfg-$version.tar.gz" ] || [ -e "$release/PELCFG.ZIP" ] || with_git=
[ -n "$with_git" ] || echo "note: no source tarball and no PELCFG.ZIP here (made only from a git checkout): their rows left out"

row "PELCFG.TXT in the DOS zip" "$(unzip_file "$release/pelcfg-$version-dos.zip" PELCFG.TXT | first_word_after 'Version ')"
[ -z "$with_git" ] || row "PELCFG.TXT in PELCFG.ZIP" "$(unzip_file "$release/PELCFG.ZIP" DOC/PELCFG/PELCFG.TXT | first_word_after 'Version ')"
row "PELCFG-WINDOWS.TXT" "$(unzip_file "$release/pelcfg-$version-windows-x64.zip" PELCFG-WINDOWS.TXT | first_word_after 'Version ')"
[ -z "$with_git" ] || row "PELCFG.LSM" "$(unzip_file "$release/PELCFG.ZIP" APPINFO/PELCFG.LSM | sed -n 's/^Version: *//p')"
row "pelcfg.1 .TH (build)" "$(first_word_after '\.TH PELCFG 1 [^ ]* "pelcfg ' <"$build/docs/pelcfg.1" | tr -d '"')"
for name in x86_64 aarch64 armv7 i686; do
  row "pelcfg.1 .TH ($name tarball)" "$(tar -xzOf "$release/pelcfg-$version-linux-$name.tar.gz" \
      "pelcfg-$version-linux-$name/pelcfg.1" 2>/dev/null | first_word_after '\.TH PELCFG 1 [^ ]* "pelcfg ' | tr -d '"')"
done
for arch in amd64 arm64 armhf i386; do
  deb=$release/pelcfg_$version-1_$arch.deb
  mkdir "$tmp/deb-$arch"
  dpkg-deb -x "$deb" "$tmp/deb-$arch" 2>/dev/null
  row "pelcfg.1 .TH ($arch package)" "$(zcat "$tmp/deb-$arch/usr/share/man/man1/pelcfg.1.gz" 2>/dev/null |
      first_word_after '\.TH PELCFG 1 [^ ]* "pelcfg ' | tr -d '"')"
  row "Debian package Version ($arch)" "$(dpkg-deb -f "$deb" Version 2>/dev/null | sed 's/-1$//')"
done
row "NEWS, newest entry" "$(sed -n 's/^pelcfg \([^ ]*\) (.*/\1/p' "$src/NEWS" | head -1)"
[ -z "$with_git" ] || row "source tarball's folder" "$(tar -tzf "$release/pelcfg-$version.tar.gz" 2>/dev/null | head -1 | sed -n 's,^pelcfg-\([^/]*\)/.*,\1,p')"
for name in $(cd "$release" && ls); do
  case $name in
    PELCFG.ZIP | SHA256SUMS) continue ;;   # FreeDOS names its packages without one
  esac
  row "file name $name" "$(sed -E 's/^pelcfg[-_]([0-9][0-9.]*[0-9]).*/\1/' <<<"$name")"
done

failures=0
printf '%-40s %s\n' "cmake/version.cmake" "$version"
for r in "${rows[@]}"; do
  where=${r%%|*} found=${r#*|}
  mark=
  [ "$found" = "$version" ] || { mark="  <- FAIL: not $version"; failures=$((failures + 1)); }
  printf '%-40s %s%s\n' "$where" "${found:-(none found)}" "$mark"
done
[ "$failures" -eq 0 ] && echo "one version: $version in all ${#rows[@]} places"
[ "$failures" -eq 0 ]
