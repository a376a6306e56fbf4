#!/usr/bin/env bash
# The watch verb's figures for bench/run.sh, which passes the folder of the
# built programs, the data folder and the number of runs: a day's recording
# (8,640 windows) written at full speed while watch follows it, and a minute
# written at 512 lines a second with 5 event streams open (once: it takes a
# minute of wall time), 10 s with every limit of the server reached by
# clients that misbehave, then the real recorder with the stand-in headset at
# real pace, 90 s of a steady input and 90 s of 1 s poor, 1 s good, while the
# page's state is read (once each). See watch_bench.cpp for what each figure is.
set -euo pipefail
bin=$1 data=$2 runs=$3
source "$(dirname "$0")/figures.sh"
value() { echo "$1" | awk -v n="$2" '$1 == n { print $2 }'; }

behind="" written="" tenth="" end=""
for ((run = 1; run <= runs; run++)); do
    out=$("$bin/watch_bench" day "$bin/eegsession" "$data")
    behind=$(min "$behind" "$(value "$out" final_count_after_writer_s)")
    written=$(min "$written" "$(value "$out" writer_s)")
    tenth=$(max "$tenth" "$(value "$out" rss_at_tenth_kib)")
    end=$(max "$end" "$(value "$out" rss_at_end_kib)")
done
echo
echo "== eegsession watch following a day (8640 windows) written at full speed (best of $runs runs)"
row "writer's time, s" "$written"
row "final count in /state.json after, s" "$behind"
row "watch's memory at a tenth, MiB" "$(mib "$tenth")"
row "watch's memory at the end, MiB" "$(mib "$end")"

out=$("$bin/watch_bench" live "$bin/eegsession" "$data" 60)
echo
echo "== eegsession watch at 512 lines a second for 60 s, 5 event streams open (one run)"
row "CPU time per minute of recording, s" "$(value "$out" cpu_s_per_minute)"
row "line written to /state.json, p50, s" "$(value "$out" delay_p50_s)"
row "line written to /state.json, p95, s" "$(value "$out" delay_p95_s)"
row "line written to /state.json, max, s" "$(value "$out" delay_max_s)"

out=$("$bin/watch_bench" attack "$bin/eegsession" "$data" 10)
echo
echo "== eegsession watch for 10 s with 16 streams, 48 trickled heads and 64 endless header lines (one run)"
row "/state.json from a new connection, p50, s" "$(value "$out" state_p50_s)"
row "/state.json from a new connection, max, s" "$(value "$out" state_max_s)"
row "/state.json unanswered, of $(value "$out" state_answers)" "$(value "$out" state_failures)"
row "watch's peak memory, MiB" "$(mib "$(value "$out" peak_kib)")"
row "SIGTERM to its end, s" "$(value "$out" sigterm_to_end_s)"

for pattern in steady halves; do
    out=$("$bin/watch_bench" recorder "$bin/eegsession" "$bin/sampler" "$data" 90 "$pattern")
    echo
    echo "== eegsession watch of the recorder at real pace, $pattern input, 90 s (one run)"
    row "rate readings from 10 s on" "$(value "$out" readings)"
    row "rate, p2.5 / p50 / p97.5, Hz" "$(value "$out" rate_p2.5) / $(value "$out" rate_p50) / $(value "$out" rate_p97.5)"
    if [ "$pattern" = steady ]; then
        row "share of readings within 497 to 527 Hz" "$(value "$out" within_497_527)"
        row "newest sample's age, p50, s" "$(value "$out" age_p50_s)"
        row "newest sample's age, p95, s" "$(value "$out" age_p95_s)"
        row "newest sample's age, max, s" "$(value "$out" age_max_s)"
    else
        row "share of readings within 230 to 282 Hz" "$(value "$out" within_230_282)"
    fi
done
