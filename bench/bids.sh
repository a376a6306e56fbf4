#!/usr/bin/env bash
# The bids add's figures for bench/run.sh, which passes the folder of the
# built programs, the data folder and the number of runs: eegsession bids
# adding the EDF export's sessions of one hour and of a whole day (see
# bench/edf.sh) to a new dataset, without --with-source, against eegsession
# edf on the same session, taken in turn in this same run. The add writes the
# same EDF file through its staging folder, and its sidecars and rows besides;
# its target is at most 1.1 times the export.
set -euo pipefail
bin=$1 data=$2 runs=$3
sizes=(360 8640)

source "$(dirname "$0")/figures.sh"

settle() {
    rm -f "$1/export.edf"
    rm -rf "$2/bids-dataset"
    sync
}

declare -A add add_rss edf
for n in "${sizes[@]}"; do
    session=$(edf_session "$bin" "$data" "$n")
    a="" r="" e=""
    for ((run = 1; run <= runs; run++)); do
        # Each program starts after the other's output is deleted and the
        # disk is settled, so that neither pays for the other's writes.
        settle "$session" "$data"
        line=$("$bin/measure" --dir "$session" --stdout "$session/summary.txt" -- \
            "$bin/eegsession" edf -o export.edf --start "2026-12-21 10:00:00")
        [ "$(field "$line" 3)" = 0 ] || { echo "eegsession edf failed on $n windows" >&2; exit 1; }
        e=$(min "$e" "$(field "$line" 1)")
        settle "$session" "$data"
        line=$("$bin/measure" --dir "$session" --stdout "$session/summary.txt" -- \
            "$bin/eegsession" bids --dataset "$data/bids-dataset" --subject 01 --task rest \
            --start "2026-12-21 10:00:00")
        [ "$(field "$line" 3)" = 0 ] || { echo "eegsession bids failed on $n windows" >&2; exit 1; }
        a=$(min "$a" "$(field "$line" 1)")
        r=$(max "$r" "$(field "$line" 2)")
    done
    add[$n]=$a add_rss[$n]=$r edf[$n]=$e
    settle "$session" "$data"
done

add_s() { printf '%.3g' "${add[$1]}"; }
add_mib() { mib "${add_rss[$1]}"; }
edf_s() { printf '%.3g' "${edf[$1]}"; }
vs_edf() { ratio "${add[$1]}" "${edf[$1]}"; }

echo
echo "== eegsession bids adding a session of N windows of 5120 lines (best of $runs runs)"
row "windows N" "${sizes[@]}"
row "eegsession bids wall time, s" $(each add_s)
row "eegsession bids peak memory, MiB" $(each add_mib)
row "eegsession edf wall time, s" $(each edf_s)
row "eegsession bids / eegsession edf" $(each vs_edf)
