#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# start: a fresh Wine prefix with a server that stays until stop.
# Usage: wine_prefix.sh start|stop PREFIX WINE WINESERVER
set -euo pipefail
action=$1 prefix=$2 wine=$3 server=$4
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" HOME=$prefix/home
unset DISPLAY WAYLAND_DISPLAY
case $action in
  start)
    "$server" -k 2>/dev/null || true
    rm -rf "$prefix"
    mkdir -p "$prefix/home"
    "$wine" wineboot -i </dev/null >/dev/null 2>&1
    # The registry reaches the disk when the first server ends.
    "$server" -w
    test -f "$prefix/system.reg" || { echo "no Wine prefix made in $prefix"; exit 1; }
    # Its output closed, so that this test ends while the server stays.
    "$server" -p </dev/null >/dev/null 2>&1
    echo "Wine prefix ready: $prefix" ;;
  stop)
    "$server" -k 2>/dev/null || true ;;
  *)
    echo "usage: $0 start|stop PREFIX WINE WINESERVER" >&2; exit 2 ;;
esac
