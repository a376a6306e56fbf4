#!/usr/bin/env bash
# The study verb's figures for bench/run.sh, which passes the folder of the
# built programs, the data folder and the number of runs: a dataset of 40
# recordings of one hour (the EDF export's session of 360 windows, its forty
# intervals named as three conditions, added 40 times with eegsession bids),
# eegsession study on it against MNE-Python doing the same in the same run
# (bench/peers/study_mne.py; the target: study in at most a tenth of its
# time), and the study's peak memory on 40 and on 400 recordings (the same
# files linked under 360 more subjects), which must not grow with them. Then
# another laboratory's dataset: 40 recordings of 5 minutes at 1,000 Hz with 8
# channels and blinks (bench/make_study_dataset.py), studied with --reject 150
# against MNE's epochs with its own rejection (target: at most a tenth of its
# time), with the study's peak memory.
set -euo pipefail
bin=$(cd "$1" && pwd) data=$(cd "$2" && pwd) runs=$3
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/figures.sh"

hour=$(edf_session "$bin" "$data" 360)
session=$data/study-session
dataset40=$data/study-40
dataset400=$data/study-400

make_datasets() {
    rm -rf "$session" "$dataset40" "$dataset400"
    mkdir -p "$session"
    ln -s "$hour/window_files" "$session/window_files"
    cp "$hour/markers.txt" "$session/markers.txt"
    awk '{ k = $NF % 3; $7 = (k == 0 ? "eyes closed" : k == 1 ? "eyes open" : "arithmetic"); NF = 7; print }' \
        "$hour/intervals.txt" >"$session/intervals.txt"
    for s in $(seq -w 1 40); do
        "$bin/eegsession" bids "$session" --dataset "$dataset40" --subject "$s" --task rest \
            --start "2026-12-21 10:00:00" >/dev/null
    done
    cp -r "$dataset40" "$dataset400"
    for s in $(seq 41 400); do
        local from=$(printf '%02d' $(((s - 1) % 40 + 1))) to=$(printf '%03d' "$s")
        mkdir -p "$dataset400/sub-$to/eeg"
        for f in "$dataset40/sub-$from/eeg/"*; do
            ln "$f" "$dataset400/sub-$to/eeg/$(basename "$f" | sed "s/^sub-$from/sub-$to/")"
        done
        printf 'sub-%s\n' "$to" >>"$dataset400/participants.tsv"
    done
}

[ -f "$dataset400/sub-400/eeg/sub-400_task-rest_eeg.edf" ] || make_datasets
dataset1000=$data/study-1000hz
[ -f "$dataset1000/sub-40/eeg/sub-40_task-rest_eeg.edf" ] ||
    /usr/bin/python3 "$root/bench/make_study_dataset.py" "$dataset1000" 40 1000 300

declare -A wall rss
peer=""
for n in 40 400; do
    w="" r=""
    for ((run = 1; run <= runs; run++)); do
        line=$("$bin/measure" --dir "$data" --stdout "$data/study-summary.txt" -- \
            "$bin/eegsession" study "study-$n" -o "study-out-$n")
        [ "$(field "$line" 3)" = 0 ] || { echo "eegsession study failed on $n recordings" >&2; exit 1; }
        w=$(min "$w" "$(field "$line" 1)")
        r=$(max "$r" "$(field "$line" 2)")
        if [ "$n" = 40 ]; then
            peer=$(min "$peer" "$(field "$(/usr/bin/python3 "$root/bench/peers/study_mne.py" "$dataset40")" 1)")
        fi
    done
    wall[$n]=$w rss[$n]=$r
done
rows40=$(($(wc -l <"$data/study-out-40/study.tsv") - 1))

echo
echo "== eegsession study on N recordings of one hour, three conditions (best of $runs runs)"
sizes=(40 400)
row "recordings N" "${sizes[@]}"
row "rows of study.tsv" "$rows40" "$(($(wc -l <"$data/study-out-400/study.tsv") - 1))"
row "eegsession study wall time, s" "$(printf '%.3g' "${wall[40]}")" "$(printf '%.3g' "${wall[400]}")"
row "eegsession study peak memory, MiB" "$(mib "${rss[40]}")" "$(mib "${rss[400]}")"
row "MNE peer, same run, s" "$(printf '%.3g' "$peer")" "-"
row "study / MNE (target at most 0.10)" "$(ratio "${wall[40]}" "$peer")" "-"

w="" r="" peer1000=""
for ((run = 1; run <= runs; run++)); do
    line=$("$bin/measure" --dir "$data" --stdout "$data/study-summary.txt" -- \
        "$bin/eegsession" study "study-1000hz" -o "study-out-1000hz" --reject 150)
    [ "$(field "$line" 3)" = 0 ] || { echo "eegsession study failed at 1000 Hz" >&2; exit 1; }
    w=$(min "$w" "$(field "$line" 1)")
    r=$(max "$r" "$(field "$line" 2)")
    peer1000=$(min "$peer1000" "$(field "$(/usr/bin/python3 "$root/bench/peers/study_mne.py" "$dataset1000" --reject 150)" 1)")
done
rejected=$(awk -F'\t' 'NR == 1 { for (c = 1; c <= NF; c++) if ($c == "segments_rejected") k = c; next } { n += $k } END { print n }' \
    "$data/study-out-1000hz/study.tsv")

echo
echo "== eegsession study --reject 150 on 40 recordings of 5 min at 1000 Hz, 8 channels (best of $runs runs)"
row "segments rejected" "$rejected"
row "eegsession study wall time, s" "$(printf '%.3g' "$w")"
row "eegsession study peak memory, MiB" "$(mib "$r")"
row "MNE peer (epochs, its rejection), same run, s" "$(printf '%.3g' "$peer1000")"
row "study / MNE (target at most 0.10)" "$(ratio "$w" "$peer1000")"
