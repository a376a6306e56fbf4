#!/usr/bin/env bash
# The EDF export's figures for bench/run.sh, which passes the folder of the
# built programs, the data folder and the number of runs: eegsession edf on a
# session of one hour and one of a whole day (360 and 8,640 windows of 5,120
# lines, with a marker per window and forty intervals), its wall time and peak
# memory, against a floor that only parses the same window files with
# std::from_chars and against EDFlib writing the same samples. The sessions
# are made once by make_windows and kept in the data folder.
set -euo pipefail
bin=$1 data=$2 runs=$3
sizes=(360 8640)

source "$(dirname "$0")/figures.sh"

declare -A wall rss floor peer peer_rss
for n in "${sizes[@]}"; do
    session=$(edf_session "$bin" "$data" "$n")
    w="" r="" f="" p="" q=""
    for ((run = 1; run <= runs; run++)); do
        f=$(min "$f" "$(field "$("$bin/window_floor" "$session" "$n" 1)" 1)")
        line=$("$bin/measure" --dir "$session" --stdout "$session/summary.txt" -- \
            "$bin/eegsession" edf -o export.edf --start "2026-12-21 10:00:00")
        [ "$(field "$line" 3)" = 0 ] || { echo "eegsession edf failed on $n windows" >&2; exit 1; }
        w=$(min "$w" "$(field "$line" 1)")
        r=$(max "$r" "$(field "$line" 2)")
        line=$("$bin/measure" --dir "$session" -- "$bin/edflib_peer" . "$n" peer.edf)
        [ "$(field "$line" 3)" = 0 ] || { echo "edflib_peer failed on $n windows" >&2; exit 1; }
        p=$(min "$p" "$(field "$line" 1)")
        q=$(max "$q" "$(field "$line" 2)")
    done
    wall[$n]=$w rss[$n]=$r floor[$n]=$f peer[$n]=$p peer_rss[$n]=$q
    rm -f "$session/export.edf" "$session/peer.edf"
done

edf_s() { printf '%.3g' "${wall[$1]}"; }
edf_mib() { mib "${rss[$1]}"; }
floor_s() { printf '%.3g' "${floor[$1]}"; }
peer_s() { printf '%.3g' "${peer[$1]}"; }
peer_mib() { mib "${peer_rss[$1]}"; }
vs_floor() { ratio "${wall[$1]}" "${floor[$1]}"; }
vs_peer() { ratio "${wall[$1]}" "${peer[$1]}"; }

echo
echo "== eegsession edf on a session of N windows of 5120 lines (best of $runs runs)"
row "windows N" "${sizes[@]}"
row "eegsession edf wall time, s" $(each edf_s)
row "eegsession edf peak memory, MiB" $(each edf_mib)
row "parse floor (from_chars), s" $(each floor_s)
row "EDFlib peer wall time, s" $(each peer_s)
row "EDFlib peer peak memory, MiB" $(each peer_mib)
row "eegsession edf / parse floor" $(each vs_floor)
row "eegsession edf / EDFlib peer" $(each vs_peer)
