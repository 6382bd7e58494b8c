#!/usr/bin/env bash
# measurements.sh BENCH_OUTPUT DOCUMENT: puts what pelcfg_bench printed
# between the two marks of the document (docs/measurements.md), in place
# of the figures of the run before. A run that reports an error leaves the
# document as it was.
set -euo pipefail
output=$1 document=$2
begin='<!-- make bench writes from here -->' end='<!-- to here -->'
if grep -q '^benchmark error:' "$output"; then
  echo "measurements.sh: the benchmark reported errors; $document is left as it was" >&2
  exit 1
fi
grep -qxF "$begin" "$document" && grep -qxF "$end" "$document" || {
  echo "measurements.sh: $document lacks the marks '$begin' and '$end'" >&2
  exit 1
}
new=$(mktemp "$document.XXXXXX")
trap 'rm -f "$new"' EXIT
awk -v begin="$begin" -v end="$end" -v output="$output" '
  $0 == begin { print; print ""; while ((getline line < output) > 0) print line; print ""; skipping = 1; next }
  $0 == end { skipping = 0 }
  !skipping { print }
' "$document" >"$new"
mv "$new" "$document"
trap - EXIT
echo "$document: the figures of this run"
