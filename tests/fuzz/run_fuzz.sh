#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# run_fuzz.sh TARGET SEEDS SECONDS: runs a libFuzzer target on a scratch
# copy of its seed corpus; fails on any crash, sanitizer report or hang.
set -euo pipefail
target=$(realpath "$1") seeds=$(realpath "$2") seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp "$seeds"/* "$work/corpus/" 2>/dev/null || true
cd "$work"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
  -artifact_prefix="$work/" corpus 2>"$work/log" || { tail -n 60 "$work/log"; exit 1; }
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/log" || tail -n 5 "$work/log"
