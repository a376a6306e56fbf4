#!/usr/bin/env bash
# The recorder's figures for bench/run.sh, which passes the folder of the built
# programs, the data folder and the number of runs: samples written per second
# with the stand-in headset at full pace, against a floor that only converts,
# formats and writes the same lines; and the time of a scan over 256 silent
# ports; and the recorder's rate against the same program built without its
# flushes (sampler_unflushed), to weigh what they cost. The companion is
# replaced by a program that ends at once, so the figures are the recorder's
# own.
set -euo pipefail
bin=$1 data=$2 runs=$3

samples=2000000
session=$data/sampler
rm -rf "$session"
mkdir -p "$session/window_files" "$data/write-floor"
printf '#!/bin/sh\nexit 0\n' >"$session/TAV"
chmod +x "$session/TAV"

source "$(dirname "$0")/figures.sh"
fresh() { rm -f "$session"/window_files/* "$session"/com_port.txt "$session"/*Log.txt; }

# The stand-in falls silent after $samples samples and logs it; the clock
# stops there and the recorder is interrupted.
# One run of a recorder at full pace: the line of measure, and the lines written.
run_recorder() {
    fresh
    line=$("$bin/measure" --dir "$session" --stdout "$session/console.txt" \
        --env THINKGEAR_SIM_SPEED=max --env THINKGEAR_SIM_SAMPLE_LIMIT=$samples \
        --until "$session/dataLog.txt" "silent after" -- "$1")
    written=$(cat "$session"/window_files/w* | wc -l)
    rate=$(awk -v n="$written" -v s="$(field "$line" 1)" 'BEGIN { print n / s }')
}

best_rate="" floor_rate="" written="" peak="" unflushed_rate=""
for ((run = 1; run <= runs; run++)); do
    # The two recorders in turn, so that the machine's load weighs on both alike.
    run_recorder "$bin/sampler_unflushed"
    unflushed_rate=$(max "$unflushed_rate" "$rate")
    run_recorder "$bin/sampler"
    best_rate=$(max "$best_rate" "$rate")
    peak=$(max "$peak" "$(field "$line" 2)")
    rm -f "$data"/write-floor/*
    seconds=$("$bin/write_floor" "$written" "$data/write-floor")
    floor_rate=$(max "$floor_rate" "$(awk -v n="$written" -v s="$seconds" 'BEGIN { print n / s }')")
done

# No answering port: every one of COM1 to COM256 connects and stays silent
# for all 1,000,001 reads.
silent=$(seq -s, 1 256)
scan=""
for ((run = 1; run <= runs; run++)); do
    fresh
    line=$("$bin/measure" --dir "$session" --stdout "$session/console.txt" \
        --env THINKGEAR_SIM_PORT=0 --env THINKGEAR_SIM_SILENT_PORTS="$silent" -- "$bin/sampler")
    grep -q "could not connect to a device" "$session/console.txt" ||
        { echo "the scan did not end as expected" >&2; exit 1; }
    scan=$(min "$scan" "$(field "$line" 1)")
done

echo
echo "== sampler with the stand-in headset at full pace (best of $runs runs)"
row "samples delivered / lines written" "$samples / $written"
row "sampler samples written per second" "$(awk -v r="$best_rate" 'BEGIN { printf "%.3g", r }')"
row "write floor samples per second" "$(awk -v r="$floor_rate" 'BEGIN { printf "%.3g", r }')"
row "sampler without its flushes, samples per second" "$(awk -v r="$unflushed_rate" 'BEGIN { printf "%.3g", r }')"
row "sampler / sampler without its flushes (rate)" "$(awk -v a="$best_rate" -v b="$unflushed_rate" 'BEGIN { printf "%.2f", a / b }')"
row "write floor / sampler (rate)" "$(awk -v a="$floor_rate" -v b="$best_rate" 'BEGIN { printf "%.2f", a / b }')"
row "sampler peak memory, MiB" "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')"
row "scan of 256 silent ports, s" "$(awk -v s="$scan" 'BEGIN { printf "%.3g", s }')"
row "packet reads per second in the scan" "$(awk -v s="$scan" 'BEGIN { printf "%.3g", 256 * 1000001 / s }')"
