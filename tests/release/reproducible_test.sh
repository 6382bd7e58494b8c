#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# reproducible_test.sh SOURCE_DIR
# The release set is reproducible: two clones of the last commit, in
# folders of different names and depths, with different tar.umask in their
# git configuration, packed at different times under different umasks
# with SOURCE_DATE_EPOCH unset, give byte-identical files. Then the source
# tarball, unpacked where there is no git, builds with make, passes the
# unit tests and packs the same files again.
# Only what make dist needs is built, to keep the test short; and of the
# other architectures only armhf, in the two clones: every cross build goes
# through the same toolchain file, flags and packing, so one of them shows
# that path reproducible (32-bit, another compiler, its own unpacked
# packages), and building all four twice more would show nothing new.
set -uo pipefail
src=$1
# Run by ctest under make test: the makes below are fresh ones.
unset MAKEFLAGS MFLAGS MAKELEVEL SOURCE_DATE_EPOCH
export LC_ALL=C
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 4 ] || jobs=4
git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || { echo "no git checkout: nothing to clone, skipped"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

pack() {   # TREE LOG UMASK: configure and make dist in TREE
  (umask "$3" && cd "$1" && cmake -S . -B build -DPELCFG_CROSS_ARCHITECTURES=armhf >"$2" 2>&1 &&
   cmake --build build -j "$jobs" --target dist >>"$2" 2>&1)
}

first="$tmp/first clone"
second=$tmp/an/other/folder/pelcfg-second
mkdir -p "$(dirname "$second")"
git clone -q --no-local "$src" "$first" || { echo "FAIL: git clone"; exit 1; }
git -C "$first" config tar.umask 0002
pack "$first" "$tmp/first.log" 022 || { echo "FAIL: make dist in the first clone: $(tail -20 "$tmp/first.log")"; exit 1; }
# A later second, so that any time of the build itself would differ.
sleep 1
git clone -q --no-local "$src" "$second" || { echo "FAIL: git clone"; exit 1; }
git -C "$second" config tar.umask 0077
pack "$second" "$tmp/second.log" 077 || { echo "FAIL: make dist in the second clone: $(tail -20 "$tmp/second.log")"; exit 1; }

version=$(sed -n 's/^set(PELCFG_VERSION \([^ )]*\))$/\1/p' "$src/cmake/version.cmake")
files=$(cd "$first/dist" && ls)
want="PELCFG.ZIP SHA256SUMS pelcfg-$version-dos.zip pelcfg-$version-linux-armv7.tar.gz pelcfg-$version-linux-x86_64.tar.gz"
want="$want pelcfg-$version-windows-x64.zip pelcfg-$version.tar.gz pelcfg_$version-1_amd64.deb pelcfg_$version-1_armhf.deb"
[ "$(echo $files)" = "$want" ] || fail "the first clone made '$(echo $files)', want '$want'"
[ "$files" = "$(cd "$second/dist" && ls)" ] || fail "the clones made different files"
for name in $files; do
  cmp -s "$first/dist/$name" "$second/dist/$name" || fail "$name differs between the two clones"
done
# No folder of either clone in anything packed.
unpacked_bytes() {   # FILE: what the archive holds, as it unpacks
  case $1 in
    *.zip | *.ZIP) unzip -p "$1" ;;
    *.deb) dpkg-deb --fsys-tarfile "$1" ;;
    *.tar.gz) zcat "$1" ;;
    *) cat "$1" ;;
  esac
}
for name in $files; do
  for folder in "$first" "$second"; do
    if unpacked_bytes "$first/dist/$name" | grep -qaF "$folder"; then fail "$name holds the folder $folder"; fi
  done
done

# The source tarball, without git, somewhere else, later; no other
# architecture there (the clones have shown armhf).
unpacked=$tmp/unpacked
mkdir "$unpacked"
tar -xzf "$first/dist/pelcfg-$version.tar.gz" -C "$unpacked" || { echo "FAIL: cannot unpack the source tarball"; exit 1; }
tree=$unpacked/pelcfg-$version
[ ! -e "$tree/.git" ] || fail "the source tarball holds .git"
if make -C "$tree" JOBS="$jobs" >"$tmp/make.log" 2>&1; then
  [ "$("$tree/build/pelcfg" --version | head -1)" = "pelcfg $version" ] || fail "make in the unpacked tarball: no pelcfg $version"
else
  fail "make in the unpacked tarball: $(tail -20 "$tmp/make.log")"
fi
if (cd "$tree" && cmake -S . -B build -DBUILD_TESTING=ON -DPELCFG_CROSS_ARCHITECTURES= && cmake --build build -j "$jobs" --target unit_tests &&
    cd build && ctest -L unit -j "$jobs" --output-on-failure) >"$tmp/unit.log" 2>&1; then
  grep -E 'tests passed' "$tmp/unit.log"
else
  # Which tests, and what they said: the names follow the FAILED line.
  fail "the unit tests in the unpacked tarball: $(grep -E -A4 'FAILED|Failure|Error|error:' "$tmp/unit.log" | head -60)"
fi
if (cd "$tree" && cmake --build build -j "$jobs" --target dist) >"$tmp/dist.log" 2>&1; then
  # No git there: everything but the source tarball and the FreeDOS package,
  # which carries the sources (and armhf, not built there).
  for name in $files; do
    case $name in
      "pelcfg-$version.tar.gz" | PELCFG.ZIP | *armhf* | *armv7*) continue ;;
      SHA256SUMS) grep -v -e " pelcfg-$version.tar.gz\$" -e ' PELCFG.ZIP$' -e armhf -e armv7 "$first/dist/SHA256SUMS" |
                    cmp -s - "$tree/dist/SHA256SUMS" || fail "SHA256SUMS of the unpacked tarball differs" ;;
      *) cmp -s "$first/dist/$name" "$tree/dist/$name" || fail "$name made from the unpacked tarball differs" ;;
    esac
  done
else
  fail "make dist in the unpacked tarball: $(tail -20 "$tmp/dist.log")"
fi

[ "$failures" -eq 0 ] && echo "reproducible: $(echo "$files" | wc -l) files byte-identical from two clones, and all but the git and armhf ones again from the source tarball"
[ "$failures" -eq 0 ]
