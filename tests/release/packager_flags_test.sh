#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# packager_flags_test.sh SOURCE_DIR BUILD_DIR
# A packager's build: make with the hardening flags of dpkg-buildflags in
# CXXFLAGS, CPPFLAGS and LDFLAGS builds all three programs. The host's
# pelcfg has every hardening the flags ask for; PELCFG.COM and pelcfg.exe,
# built for other machines, take none of them: they are byte for byte the
# ones of the plain build in BUILD_DIR.
set -uo pipefail
src=$1 plain=$2
# Run by ctest under make test: the make below is a fresh one.
unset MAKEFLAGS MFLAGS MAKELEVEL
export LC_ALL=C
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 4 ] || jobs=4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# What dpkg-buildflags gives with DEB_BUILD_MAINT_OPTIONS=hardening=+all.
export CXXFLAGS="-g -O2 -fstack-protector-strong -fstack-clash-protection -fcf-protection -Wformat -Werror=format-security"
export CPPFLAGS="-Wdate-time -D_FORTIFY_SOURCE=2"
export LDFLAGS="-Wl,-z,relro -Wl,-z,now"
build=$tmp/build
make -C "$src" BUILD="$build" JOBS="$jobs" >"$tmp/make.log" 2>&1 ||
  { echo "FAIL: make with a packager's flags: $(grep -E 'error|Error' "$tmp/make.log" | head -20)"; exit 1; }

for program in pelcfg PELCFG.COM pelcfg.exe; do
  [ -s "$build/$program" ] || fail "no $program built"
done

# The host binary: PIE, full RELRO, a stack protector, fortified calls.
program=$build/pelcfg
elf=$(readelf -h -l -d -W "$program")
grep -qE 'Type: +DYN' <<<"$elf" || fail "pelcfg is not a position-independent executable"
grep -q GNU_RELRO <<<"$elf" || fail "pelcfg has no RELRO segment"
grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<<"$elf" || fail "pelcfg is not bound now (-z now)"
symbols=$(readelf --dyn-syms -W "$program")
grep -q '__stack_chk_fail' <<<"$symbols" || fail "pelcfg has no stack protector"
grep -qE '__[a-z]+_chk' <<<"$(grep -v __stack_chk_fail <<<"$symbols")" || fail "pelcfg calls no fortified function"
# And the plain build has not the one the packager's LDFLAGS add, so the
# check above tells a difference.
readelf -d -W "$plain/pelcfg" | grep -qE 'BIND_NOW|FLAGS_1.*NOW' && echo "note: the plain build is bound now too"

# The other machines' programs, untouched by the host's flags.
for program in PELCFG.COM pelcfg.exe; do
  cmp -s "$plain/$program" "$build/$program" || fail "$program differs from the plain build's: the host's flags reached it"
done

[ "$failures" -eq 0 ] && echo "packager flags: pelcfg PIE, RELRO, BIND_NOW, stack protector, fortified; PELCFG.COM and pelcfg.exe unchanged"
[ "$failures" -eq 0 ]
