#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# install_test.sh SOURCE_DIR BUILD_DIR
# make install and make uninstall as a user runs them, into temporary
# DESTDIRs: with the default PREFIX and with one of our own. The program is
# installed stripped, its manual page with the version filled in, and
# README, NEWS and LICENSE in share/doc/pelcfg.
set -uo pipefail
src=$1 build=$2
# Run by ctest under make test: the make below is a fresh one, not a part
# of that make's job server.
unset MAKEFLAGS MFLAGS MAKELEVEL
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -x "$build/pelcfg" ] || { echo "FAIL: $build/pelcfg is missing"; exit 1; }

check_prefix() {   # DESTDIR PREFIX (empty: the Makefile's default)
  local destdir=$1 prefix=$2 root
  local args=(BUILD="$build" DESTDIR="$destdir")
  [ -n "$prefix" ] && args+=(PREFIX="$prefix")
  root=$destdir${prefix:-/usr/local}
  mkdir -p "$destdir"
  # Something of the user's beside our files, which uninstall must leave.
  mkdir -p "$root/bin" && echo keep >"$root/bin/other-tool"

  make -s -C "$src" install "${args[@]}" >"$tmp/install.log" 2>&1 ||
    { fail "make install ${args[*]}: $(tail -5 "$tmp/install.log")"; return; }
  local found
  found=$(cd "$destdir" && find . -type f | sort | tr '\n' ' ')
  local at=".${prefix:-/usr/local}"
  local want="$at/bin/other-tool $at/bin/pelcfg $at/share/doc/pelcfg/LICENSE $at/share/doc/pelcfg/NEWS"
  want="$want $at/share/doc/pelcfg/README.md $at/share/man/man1/pelcfg.1 "
  [ "$found" = "$want" ] || fail "installed files: '$found', want '$want'"
  [ -x "$root/bin/pelcfg" ] || fail "$root/bin/pelcfg is not executable"
  # Stripped: the built program less its symbols and debug information.
  strip -o "$tmp/stripped" "$build/pelcfg"
  cmp -s "$tmp/stripped" "$root/bin/pelcfg" || fail "$root/bin/pelcfg is not the built program, stripped"
  local sections
  sections=$(LC_ALL=C readelf -S -W "$root/bin/pelcfg" | grep -oE '\.(symtab|debug_[a-z]+)' | sort -u | tr '\n' ' ')
  [ -z "$sections" ] || fail "$root/bin/pelcfg keeps $sections"
  cmp -s "$build/docs/pelcfg.1" "$root/share/man/man1/pelcfg.1" || fail "the installed page is not $build/docs/pelcfg.1"
  grep -q '@PELCFG_VERSION@' "$root/share/man/man1/pelcfg.1" && fail "the installed page has no version filled in"
  for doc in README.md NEWS LICENSE; do
    cmp -s "$src/$doc" "$root/share/doc/pelcfg/$doc" || fail "share/doc/pelcfg/$doc is not $doc"
  done
  [ ! -x "$root/share/man/man1/pelcfg.1" ] || fail "the manual page is executable"

  make -s -C "$src" uninstall "${args[@]}" >"$tmp/uninstall.log" 2>&1 ||
    { fail "make uninstall ${args[*]}: $(tail -5 "$tmp/uninstall.log")"; return; }
  found=$(cd "$destdir" && find . -type f | sort | tr '\n' ' ')
  [ "$found" = ".${prefix:-/usr/local}/bin/other-tool " ] || fail "after uninstall: '$found'"
  [ ! -e "$root/share/doc/pelcfg" ] || fail "uninstall leaves share/doc/pelcfg"
  # A second uninstall finds nothing to remove and is no error.
  make -s -C "$src" uninstall "${args[@]}" >"$tmp/uninstall.log" 2>&1 ||
    fail "make uninstall twice: $(tail -5 "$tmp/uninstall.log")"
}

check_prefix "$tmp/default" ""
check_prefix "$tmp/own" "/opt/pelcfg test"

[ "$failures" -eq 0 ] && echo "install and uninstall: default and own PREFIX, all checks passed"
[ "$failures" -eq 0 ]
