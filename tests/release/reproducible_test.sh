#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# reproducible_test.sh SOURCE_DIR RELEASE_DIR
# The release set is reproducible: a clone of the last commit, in a folder
# of another name and depth, with another tar.umask in its git
# configuration, packed later under another umask with SOURCE_DATE_EPOCH
# unset, gives byte for byte the files of the release set that the build
# of SOURCE_DIR packed (RELEASE_DIR). Where SOURCE_DIR has changes not yet
# committed, that set is not the last commit's, and a second clone, packed
# the same way, stands in for it. Then the source tarball, unpacked where
# there is no git, builds with make, passes the unit tests and packs the
# same files again.
# Only what make dist needs is built, to keep the test short; and of the
# other architectures only armhf, in the clone: every cross build goes
# through the same toolchain file, flags and packing, so one of them shows
# that path reproducible (32-bit, another compiler, its own unpacked
# packages), and building all four once more would show nothing new.
set -uo pipefail
src=$1 built=$2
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
# The clone's setting: B where the set it is held to had A, else A.
other() {   # SETTING A B
  if [ "$1" = "$2" ]; then echo "$3"; else echo "$2"; fi
}
tar_umask=$(git -C "$src" config tar.umask || echo 0002)

# The set held to: the build's, or where SOURCE_DIR has changes, a second
# clone's, packed as the build would (its folders then are the ones that
# must not show in what is packed).
if [ -z "$(git -C "$src" status --porcelain --untracked-files=no)" ]; then
  [ -s "$built/SHA256SUMS" ] || { echo "FAIL: no release set in $built (the build packs it)"; exit 1; }
  folders=("$src" "$(cd "$built/../.." && pwd)")
else
  echo "$src has changes not committed: a second clone stands in for the release set of its build"
  reference="$tmp/first clone"
  git clone -q --no-local "$src" "$reference" || { echo "FAIL: git clone"; exit 1; }
  git -C "$reference" config tar.umask "$tar_umask"
  pack "$reference" "$tmp/reference.log" "$(umask)" ||
    { echo "FAIL: make dist in the second clone: $(tail -20 "$tmp/reference.log")"; exit 1; }
  built=$reference/dist
  folders=("$reference")
  # A later clone, so that any time of the build itself would differ.
  sleep 1
fi
clone=$tmp/an/other/folder/pelcfg-clone
mkdir -p "$(dirname "$clone")"
git clone -q --no-local "$src" "$clone" || { echo "FAIL: git clone"; exit 1; }
git -C "$clone" config tar.umask "$(other "$tar_umask" 0077 0002)"
pack "$clone" "$tmp/clone.log" "$(other "$(umask)" 0077 0022)" ||
  { echo "FAIL: make dist in the clone: $(tail -20 "$tmp/clone.log")"; exit 1; }
made=$clone/dist
folders+=("$clone")

version=$(sed -n 's/^set(PELCFG_VERSION \([^ )]*\))$/\1/p' "$src/cmake/version.cmake")
files=$(cd "$made" && ls)
want="PELCFG.ZIP SHA256SUMS pelcfg-$version-dos.zip pelcfg-$version-linux-armv7.tar.gz pelcfg-$version-linux-x86_64.tar.gz"
want="$want pelcfg-$version-windows-x64.zip pelcfg-$version.tar.gz pelcfg_$version-1_amd64.deb pelcfg_$version-1_armhf.deb"
[ "$(echo $files)" = "$want" ] || fail "the clone made '$(echo $files)', want '$want'"
for name in $files; do
  case $name in
    # The build's set may have more architectures: its lines of the clone's files.
    SHA256SUMS) awk 'NR == FNR { made[$2] = 1; next } $2 in made' "$made/SHA256SUMS" "$built/SHA256SUMS" |
                  cmp -s - "$made/SHA256SUMS" || fail "SHA256SUMS differs from $built's for the same files" ;;
    *) cmp -s "$made/$name" "$built/$name" || fail "$name differs between the clone and $built" ;;
  esac
done
# No folder of the trees compared in anything packed.
unpacked_bytes() {   # FILE: what the archive holds, as it unpacks
  case $1 in
    *.zip | *.ZIP) unzip -p "$1" ;;
    *.deb) dpkg-deb --fsys-tarfile "$1" ;;
    *.tar.gz) zcat "$1" ;;
    *) cat "$1" ;;
  esac
}
for name in $files; do
  for folder in "${folders[@]}"; do
    if unpacked_bytes "$made/$name" | grep -qaF "$folder"; then fail "$name holds the folder $folder"; fi
  done
done

# The source tarball, without git, somewhere else, later; no other
# architecture there (the clone has shown armhf).
unpacked=$tmp/unpacked
mkdir "$unpacked"
tar -xzf "$made/pelcfg-$version.tar.gz" -C "$unpacked" || { echo "FAIL: cannot unpack the source tarball"; exit 1; }
tree=$unpacked/pelcfg-$version
[ ! -e "$tree/.git" ] || fail "the source tarball holds .git"
if make -C "$tree" JOBS="$jobs" >"$tmp/make.log" 2>&1; then
  [ "$("$tree/build/pelcfg" --version | head -1)" = "pelcfg $version" ] || fail "make in the unpacked tarball: no pelcfg $version"
else
  fail "make in the unpacked tarball: $(tail -20 "$tmp/make.log")"
fi
# The tests' own code at -O0, as the other architectures' trees build it:
# it compiles in less time, and the program's code keeps its flags.
if (cd "$tree" && cmake -S . -B build -DBUILD_TESTING=ON -DPELCFG_CROSS_ARCHITECTURES= "-DPELCFG_TEST_COMPILE_OPTIONS=-O0 -g0" &&
    cmake --build build -j "$jobs" --target unit_tests && cd build && ctest -L unit -j "$jobs" --output-on-failure) >"$tmp/unit.log" 2>&1; then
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
      SHA256SUMS) grep -v -e " pelcfg-$version.tar.gz\$" -e ' PELCFG.ZIP$' -e armhf -e armv7 "$made/SHA256SUMS" |
                    cmp -s - "$tree/dist/SHA256SUMS" || fail "SHA256SUMS of the unpacked tarball differs" ;;
      *) cmp -s "$made/$name" "$tree/dist/$name" || fail "$name made from the unpacked tarball differs" ;;
    esac
  done
else
  fail "make dist in the unpacked tarball: $(tail -20 "$tmp/dist.log")"
fi

[ "$failures" -eq 0 ] && echo "reproducible: $(echo "$files" | wc -l) files byte-identical from the clone and $built, and all but the git and armhf ones again from the source tarball"
[ "$failures" -eq 0 ]
