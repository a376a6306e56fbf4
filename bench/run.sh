#!/usr/bin/env bash
# The benchmarks in one command: builds the release preset with the benchmark
# programs, writes the markers files and the EDF export's sessions into
# build/bench-data, measures every figure side by side in this one run and
# prints the table. Each figure is the best of RUNS runs (default 3), taken in
# turn with the figures it is compared with, so that a slower moment of the
# machine weighs on both sides.
#   bash bench/run.sh [RUNS]
# POSIX only. Absolute times vary from run to run on a shared machine; the
# ratios are what to compare.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-3}
sizes=(1000 100000 10000000)

bash scripts/install-deps.sh bench

cmake --preset release -DEEG_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

root=$(pwd)
bin=$root/build/release/bin
data=$root/build/bench-data
mkdir -p "$data"

source "$root/bench/figures.sh"
per_second() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.3g", n / s }'; }

# ---- the analyser ------------------------------------------------------------
declare -A wall rss floor fscanf awk_s python_s agree
for n in "${sizes[@]}"; do
    session=$data/analyser-$n
    rm -rf "$session"
    mkdir -p "$session"
    "$bin/make_session" "$n" "$data/markers-$n.txt" "$data/intervals-$n.txt"
    ln -s "$data/markers-$n.txt" "$session/markers.txt"
    ln -s "$data/intervals-$n.txt" "$session/intervals.txt"
    printf '\n\n\n\n\n\n' >"$session/answers.txt"
    markers=$data/markers-$n.txt
    w="" r="" f="" s="" a="" p=""
    for ((run = 1; run <= runs; run++)); do
        f=$(min "$f" "$(field "$("$bin/parse_floor" "$markers" 1)" 1)")
        line=$("$bin/measure" --dir "$session" --stdin "$session/answers.txt" \
            --stdout "$session/console.txt" -- "$bin/bandstats")
        [ "$(field "$line" 3)" = 0 ] || { echo "bandstats failed on $n records" >&2; exit 1; }
        w=$(min "$w" "$(field "$line" 1)")
        r=$(max "$r" "$(field "$line" 2)")
        s=$(min "$s" "$(field "$("$bin/parse_floor" --fscanf "$markers" 1)" 1)")
        a=$(min "$a" "$(field "$("$bin/measure" --stdout "$session/awk.txt" -- \
            "$(command -v mawk)" -f "$root/bench/peers/all_line.awk" "$markers")" 1)")
        p=$(min "$p" "$(field "$("$bin/measure" --stdout "$session/python.txt" -- \
            "$(command -v python3)" "$root/bench/peers/all_line.py" "$markers")" 1)")
    done
    wall[$n]=$w rss[$n]=$r floor[$n]=$f fscanf[$n]=$s awk_s[$n]=$a python_s[$n]=$p
    all=$(grep -P '^\tAll ' "$session/TAV_statistics.txt")
    verdict=()
    for peer in awk python; do
        if [ "$all" = "$(cat "$session/$peer.txt")" ]; then verdict+=(yes); else verdict+=(NO); fi
    done
    agree[$n]=$(IFS=,; echo "${verdict[*]}")
done

bandstats_s() { printf '%.3g' "${wall[$1]}"; }
records_per_s() { per_second "$1" "${wall[$1]}"; }
peak_mib() { mib "${rss[$1]}"; }
floor_s() { printf '%.3g' "${floor[$1]}"; }
vs_floor() { ratio "${wall[$1]}" "${floor[$1]}" 2; }
fscanf_vs_floor() { ratio "${fscanf[$1]}" "${floor[$1]}" 1; }
awk_vs_bandstats() { ratio "${awk_s[$1]}" "${wall[$1]}" 1; }
python_vs_bandstats() { ratio "${python_s[$1]}" "${wall[$1]}" 1; }
awk_vs_floor() { ratio "${awk_s[$1]}" "${floor[$1]}" 1; }
agreement() { echo "${agree[$1]}"; }

echo
echo "== bandstats on a markers file of N records (best of $runs runs)"
row "records N" "${sizes[@]}"
row "bandstats wall time, s" $(each bandstats_s)
row "bandstats records per second" $(each records_per_s)
row "bandstats peak memory, MiB" $(each peak_mib)
row "parse floor (from_chars loop), s" $(each floor_s)
row "bandstats / parse floor" $(each vs_floor)
row "fscanf loop / parse floor" $(each fscanf_vs_floor)
row "awk peer / parse floor" $(each awk_vs_floor)
row "awk peer / bandstats" $(each awk_vs_bandstats)
row "python peer / bandstats" $(each python_vs_bandstats)
row "All line equal to bandstats' (awk,python)" $(each agreement)
for n in "${sizes[@]}"; do
    case "${agree[$n]}" in *NO*) echo "  $n records: a peer's All line differs (awk,python: ${agree[$n]})" ;; esac
done

# ---- the recorder ------------------------------------------------------------
if [ -x "$bin/sampler" ]; then
    bash "$root/bench/sampler.sh" "$bin" "$data" "$runs"
else
    echo
    echo "== sampler: not built here, no figures"
fi

# ---- the EDF export ------------------------------------------------------------
bash "$root/bench/edf.sh" "$bin" "$data" "$runs"

# ---- the bands verb, on the EDF export's sessions ------------------------------------
bash "$root/bench/bands.sh" "$bin" "$data" "$runs"

# ---- the bids add ---------------------------------------------------------------
bash "$root/bench/bids.sh" "$bin" "$data" "$runs"

# ---- the study of a dataset -----------------------------------------------------
bash "$root/bench/study.sh" "$bin" "$data" "$runs"

# ---- the view -------------------------------------------------------------------
bash "$root/bench/view.sh" "$bin" "$data" "$runs"

# ---- the watch verb ---------------------------------------------------------------
bash "$root/bench/watch.sh" "$bin" "$data" "$runs"
bash "$root/bench/marks.sh" "$bin" "$data" "$runs"

echo
echo "== inner pieces (Google Benchmark)"
"$bin/inner_bench" --benchmark_min_time=0.2 2>/dev/null | grep -v '^\*\*\*'
