#!/usr/bin/env bash
# The bands verb's figures for bench/run.sh, which passes the folder of the
# built programs, the data folder and the number of runs: eegsession bands on
# the EDF export's sessions of one hour and one day (360 and 8,640 windows of
# 5,120 lines, kept in the data folder by bench/edf.sh), its wall time and
# peak memory beside eegsession edf on the same session in the same run (the
# target: bands in at most 1.5 times edf's time), and SciPy's Welch on the
# same samples as the peer, timed from samples already in memory.
set -euo pipefail
bin=$1 data=$2 runs=$3
sizes=(360 8640)
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/figures.sh"

declare -A wall rss edf peer
for n in "${sizes[@]}"; do
    session=$data/edf-$n
    [ -f "$session/window_files/w$n" ] || { echo "no session of $n windows: run bench/edf.sh first" >&2; exit 1; }
    w="" r="" e="" p=""
    for ((run = 1; run <= runs; run++)); do
        line=$("$bin/measure" --dir "$session" --stdout "$session/summary.txt" -- \
            "$bin/eegsession" bands -o bench-bands.tsv)
        [ "$(field "$line" 3)" = 0 ] || { echo "eegsession bands failed on $n windows" >&2; exit 1; }
        w=$(min "$w" "$(field "$line" 1)")
        r=$(max "$r" "$(field "$line" 2)")
        line=$("$bin/measure" --dir "$session" --stdout "$session/summary.txt" -- \
            "$bin/eegsession" edf -o export.edf --start "2026-12-21 10:00:00")
        [ "$(field "$line" 3)" = 0 ] || { echo "eegsession edf failed on $n windows" >&2; exit 1; }
        e=$(min "$e" "$(field "$line" 1)")
        p=$(min "$p" "$(field "$(/usr/bin/python3 "$root/bench/peers/bands_welch.py" "$session")" 1)")
    done
    wall[$n]=$w rss[$n]=$r edf[$n]=$e peer[$n]=$p
    rm -f "$session/export.edf" "$session/bench-bands.tsv" "$session/bench-bands-intervals.tsv"
done

bands_s() { printf '%.3g' "${wall[$1]}"; }
bands_mib() { mib "${rss[$1]}"; }
edf_s() { printf '%.3g' "${edf[$1]}"; }
peer_s() { printf '%.3g' "${peer[$1]}"; }
vs_edf() { ratio "${wall[$1]}" "${edf[$1]}"; }
vs_peer() { ratio "${wall[$1]}" "${peer[$1]}"; }

echo
echo "== eegsession bands on a session of N windows of 5120 lines (best of $runs runs)"
row "windows N" "${sizes[@]}"
row "eegsession bands wall time, s" $(each bands_s)
row "eegsession bands peak memory, MiB" $(each bands_mib)
row "eegsession edf, same run, s" $(each edf_s)
row "bands / edf (target at most 1.5)" $(each vs_edf)
row "SciPy Welch peer, from memory, s" $(each peer_s)
row "bands / SciPy peer" $(each vs_peer)
