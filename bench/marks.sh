#!/usr/bin/env bash
# The marks of the watch verb for bench/run.sh, which passes the folder of
# the built programs, the data folder and the number of runs: 100 marks, one
# every 250 ms, against a recording written at 512 lines a second in flushed
# pieces of 64 lines (once: it takes half a minute). See mark_bench.cpp.
set -euo pipefail
bin=$1 data=$2
source "$(dirname "$0")/figures.sh"
value() { echo "$1" | awk -v n="$2" '$1 == n { print $2 }'; }

out=$("$bin/mark_bench" "$bin/eegsession" "$data" 100)
echo
echo "== eegsession watch --conditions: 100 marks against 512 lines a second (one run)"
row "round trip, fsync included, p50, ms" "$(value "$out" round_trip_p50_ms)"
row "round trip, fsync included, p95, ms" "$(value "$out" round_trip_p95_ms)"
row "round trip, most, ms" "$(value "$out" round_trip_max_ms)"
row "sample from the lines on disk, p95" "$(value "$out" offset_p95_samples)"
row "sample from the lines on disk, most" "$(value "$out" offset_max_samples)"
row "sample from 512 lines a second, p95" "$(value "$out" pace_offset_p95_samples)"
row "sample from 512 lines a second, most" "$(value "$out" pace_offset_max_samples)"
