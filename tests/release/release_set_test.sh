#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# release_set_test.sh RELEASE_DIR VERSION COM DOS_MANUAL LICENSE
# What make dist writes, as the people it is for open it: exactly the twelve
# files and SHA256SUMS over them; the FreeDOS package in the layout and
# with the description FreeDOS's package manager reads, 8.3 names and lines
# that fit a DOS screen throughout; the source tarball in one top folder;
# each Linux tarball with a program for its machine that needs no library
# at all, run there (under qemu-user for another machine). A tree without
# git (an unpacked source tarball) makes neither the source tarball nor
# PELCFG.ZIP, which carries the sources: there those are left out, and
# said so.
set -uo pipefail
release=$1 version=$2 com=$3 dos_manual=$4 licence=$5
. "$(dirname "$0")/zip_checks.sh"
export LC_ALL=C

# The Linux machines: the tarball's name, readelf's Machine, qemu-user's name.
machines=("x86_64|Advanced Micro Devices X86-64|" "aarch64|AArch64|aarch64" "armv7|ARM|arm"
          "i686|Intel 80386|i386")
with_git=yes
[ -e "$release/pelcfg-$version.tar.gz" ] || [ -e "$release/PELCFG.ZIP" ] || with_git=
want="SHA256SUMS pelcfg-$version-dos.zip pelcfg-$version-windows-x64.zip"
for machine in "${machines[@]}"; do want="$want pelcfg-$version-linux-${machine%%|*}.tar.gz"; done
for arch in amd64 arm64 armhf i386; do want="$want pelcfg_$version-1_$arch.deb"; done
if [ -n "$with_git" ]; then
  want="$want PELCFG.ZIP pelcfg-$version.tar.gz"
else
  echo "note: no source tarball and no PELCFG.ZIP here: they are made only from a git checkout, and not checked"
fi
want=$(echo $want | tr ' ' '\n' | sort | tr '\n' ' ')
found=$(cd "$release" && ls | sort | tr '\n' ' ')
[ "$found" = "$want" ] || fail "the release set is '$found', want '$want'"

# SHA256SUMS: every other file, each once, with its right sum.
listed=$(awk '{ print $2 }' "$release/SHA256SUMS" | sort | tr '\n' ' ')
want_sums=$(echo $want | tr ' ' '\n' | grep -vx SHA256SUMS | sort | tr '\n' ' ')
[ "$listed" = "$want_sums" ] || fail "SHA256SUMS lists '$listed', want '$want_sums'"
(cd "$release" && sha256sum --quiet -c SHA256SUMS) >"$tmp/sums" 2>&1 || fail "sha256sum -c: $(cat "$tmp/sums")"

if [ -n "$with_git" ]; then
# --- PELCFG.ZIP, the FreeDOS package -----------------------------------------
package=$release/PELCFG.ZIP
entries=$(unzip -Z1 "$package" | tr '\n' ' ')
expected="APPINFO/ APPINFO/PELCFG.LSM BIN/ BIN/PELCFG.COM DOC/ DOC/PELCFG/ DOC/PELCFG/LICENSE.TXT DOC/PELCFG/PELCFG.TXT "
expected="${expected}SOURCE/ SOURCE/PELCFG/ SOURCE/PELCFG/SOURCES.ZIP "
[ "$entries" = "$expected" ] || fail "PELCFG.ZIP holds '$entries', want '$expected'"
for entry in $entries; do
  for part in ${entry//\// }; do
    [[ $part =~ ^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$ ]] || fail "PELCFG.ZIP: '$part' of $entry is no 8.3 name"
  done
done
mkdir "$tmp/freedos"
unzip -q "$package" -d "$tmp/freedos" || fail "cannot unpack PELCFG.ZIP"
cmp -s "$com" "$tmp/freedos/BIN/PELCFG.COM" || fail "BIN/PELCFG.COM is not the built $com"
cmp -s "$dos_manual" "$tmp/freedos/DOC/PELCFG/PELCFG.TXT" || fail "DOC/PELCFG/PELCFG.TXT is not the DOS manual"
check_licence "$tmp/freedos/DOC/PELCFG/LICENSE.TXT" "$licence"
lsm=$tmp/freedos/APPINFO/PELCFG.LSM
check_crlf "$lsm"
tr -d '\r' <"$lsm" >"$tmp/lsm"
[ "$(head -1 "$tmp/lsm")" = Begin3 ] || fail "PELCFG.LSM does not start with Begin3"
[ "$(tail -1 "$tmp/lsm")" = End ] || fail "PELCFG.LSM does not end with End"
wide=$(awk 'length($0) > 78 { printf "%d ", NR }' "$tmp/lsm")
[ -z "$wide" ] || fail "PELCFG.LSM has lines wider than 78 characters, which wrap under TYPE: $wide"
loose=$(grep -vnE '^(Begin3|End|[A-Z][A-Za-z-]*: .*|[ ]+[^ ].*)$' "$tmp/lsm" | cut -d: -f1 | tr '\n' ' ')
[ -z "$loose" ] || fail "PELCFG.LSM has lines neither a field nor an indented continuation: $loose"
for field in Title Version Entered-date Description Summary Keywords Author Maintained-by Primary-site Platforms \
             Copying-policy; do
  value=$(sed -n "s/^$field: *//p" "$tmp/lsm")
  [ -n "$value" ] || fail "PELCFG.LSM has no $field"
done
[ "$(sed -n 's/^Version: *//p' "$tmp/lsm")" = "$version" ] || fail "PELCFG.LSM's Version is not $version"
[ "$(sed -n 's/^Copying-policy: *//p' "$tmp/lsm")" = MIT ] || fail "PELCFG.LSM's Copying-policy is not MIT"
sed -n 's/^Entered-date: *//p' "$tmp/lsm" | grep -Eq '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' ||
  fail "PELCFG.LSM's Entered-date is no date"

# --- The source, in the tarball and inside the FreeDOS package ----------------
source=$release/pelcfg-$version.tar.gz
tar -tzf "$source" >"$tmp/source-list" || fail "cannot list $source"
outside=$(grep -v "^pelcfg-$version/" "$tmp/source-list" | head -3)
[ -z "$outside" ] || fail "the source tarball has entries outside pelcfg-$version/: $outside"
for file in LICENSE NEWS README.md CMakeLists.txt Makefile cmake/version.cmake tools/release/dist.sh; do
  grep -qx "pelcfg-$version/$file" "$tmp/source-list" || fail "the source tarball has no $file"
done
tar -xzf "$source" -C "$tmp" "pelcfg-$version/tools/release/commit-time" &&
  grep -Eqx '[0-9]+' "$tmp/pelcfg-$version/tools/release/commit-time" ||
  fail "the source tarball carries no commit time for make dist"
unzip -Z1 "$tmp/freedos/SOURCE/PELCFG/SOURCES.ZIP" | sed 's,/$,,' | sort >"$tmp/zip-sources"
sed 's,/$,,' "$tmp/source-list" | sort | cmp -s - "$tmp/zip-sources" ||
  fail "SOURCES.ZIP does not hold the files of the source tarball"
fi

# --- The Linux tarballs ---------------------------------------------------------
for machine in "${machines[@]}"; do
  IFS='|' read -r name elf_machine qemu_name <<<"$machine"
  linux=$release/pelcfg-$version-linux-$name.tar.gz
  top=pelcfg-$version-linux-$name
  entries=$(tar -tzf "$linux" | sort | tr '\n' ' ')
  expected="$top/ $top/LICENSE $top/README.md $top/pelcfg $top/pelcfg.1 "
  [ "$entries" = "$expected" ] || fail "the $name tarball holds '$entries', want '$expected'"
  tar -xzf "$linux" -C "$tmp"
  program=$tmp/$top/pelcfg
  headers=$(readelf -h -l -d "$program" 2>&1)
  grep -qE "Machine: +$elf_machine\$" <<<"$headers" || fail "the $name pelcfg is not for $elf_machine: $(grep Machine: <<<"$headers")"
  ! grep -q INTERP <<<"$headers" || fail "the $name pelcfg asks for a dynamic loader"
  ! grep -q NEEDED <<<"$headers" || fail "the $name pelcfg needs shared libraries"
  ! readelf -S -W "$program" | grep -qE '\.(symtab|debug_)' || fail "the $name pelcfg is not stripped"
  run=("$program")
  if [ -n "$qemu_name" ]; then
    qemu=$(command -v "qemu-$qemu_name-static" || command -v "qemu-$qemu_name") ||
      { fail "no qemu-$qemu_name-static to run the $name pelcfg (Debian: qemu-user-static)"; continue; }
    run=("$qemu" "$program")
  fi
  [ "$("${run[@]}" --version | head -1)" = "pelcfg $version" ] || fail "the $name pelcfg's --version does not say pelcfg $version"
  # Its manual is the page beside it, which man pelcfg does not find.
  "${run[@]}" --help >"$tmp/help" 2>&1
  grep -q 'man pelcfg' "$tmp/help" && grep -q 'man \./pelcfg\.1' "$tmp/help" ||
    fail "the $name pelcfg's --help does not name both man pelcfg and man ./pelcfg.1: $(cat "$tmp/help")"
  cmp -s "$licence" "$tmp/$top/LICENSE" || fail "the $name tarball's LICENSE is not LICENSE"
  grep -q '^\.TH PELCFG 1 ' "$tmp/$top/pelcfg.1" || fail "the $name tarball's pelcfg.1 is no manual page"
done

[ "$failures" -eq 0 ] && echo "release set: $(echo $want | wc -w) files, all checks passed"
[ "$failures" -eq 0 ]
