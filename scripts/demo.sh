#!/usr/bin/env bash
# The main job on the bundled example: builds the programs and runs the
# analyser over examples/markers.txt and examples/intervals.txt with every
# answer left at its default, then shows the report it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh demo
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

session=build/demo
rm -rf "$session"
mkdir -p "$session"
cp examples/markers.txt examples/intervals.txt "$session/"
cd "$session"
printf '\n\n\n\n\n\n' | ../release/bin/bandstats
echo
echo "== TAV_statistics.txt"
cat TAV_statistics.txt

# The recording pipeline on a short simulated session: the recorder with the
# stand-in headset at full pace and the stand-in companion write two and a
# half minutes of signal in a few seconds; Ctrl+C (SIGINT) ends the recorder,
# the companion marks the complete windows and ends after it, and the analyser
# reports on the markers it wrote.
echo
echo "== a simulated session: sampler, the companion TAV, then bandstats"
cd ../..
recording=build/demo-recording
rm -rf "$recording"
mkdir -p "$recording/window_files"
cp build/release/bin/TAV "$recording/"
cat > "$recording/intervals.txt" <<'INTERVALS'
10 70 1 1 0 0 first minute
70 130 2 1 0 0 second minute
INTERVALS
cd "$recording"
THINKGEAR_SIM_SPEED=max THINKGEAR_SIM_SAMPLE_LIMIT=75000 \
    ../release/bin/sampler </dev/null >console.txt &
recorder=$!
for _ in $(seq 1 600); do
    grep -q 'silent after' dataLog.txt 2>/dev/null && break
    sleep 0.1
done
kill -INT "$recorder"
wait "$recorder" || true
for _ in $(seq 1 100); do
    grep -q 'TAV: recorder ended' console.txt && break
    sleep 0.1
done
cat console.txt
echo
echo "== window files"
wc -l $(ls -v window_files/w*) | sed 's/^/  /'
echo
echo "== markers.txt"
cat markers.txt
echo
printf '\n\n6\n\n\n\n' | ../release/bin/bandstats
echo
echo "== TAV_statistics.txt"
cat TAV_statistics.txt

echo
echo "== what the signal holds (eegsession bands)"
../release/bin/eegsession bands
echo
echo "== bands-intervals.tsv"
cat bands-intervals.tsv

echo
echo "== the page of the simulated session (eegsession view)"
../release/bin/eegsession view
echo "Open $(pwd)/session.html in a browser."

# The same session as one recording of a BIDS dataset under build/, judged by
# the official validator when the test set has installed it.
echo
echo "== the simulated session in a BIDS dataset (eegsession bids)"
dataset=../demo-bids
rm -rf "$dataset"
../release/bin/eegsession bids --dataset "$dataset" --subject 01 --task rest --line-frequency 50
(cd "$dataset" && find . -not -name . | sort | sed 's/^\.\//  /')
validator=../../tests/eegsession/bids/validator/node_modules/.bin/bids-validator
if [ -x "$validator" ]; then
    "$validator" "$dataset" 2>/dev/null
else
    echo "(the BIDS validator is not installed: bash scripts/install-validator.sh)"
fi

# The dataset's recordings condition by condition, as a study of many
# sessions would compare them.
echo
echo "== the dataset's conditions (eegsession study)"
../release/bin/eegsession study "$dataset"
cut -f 1,5-7,17,21,23-25 "$dataset/derivatives/eegsession-study/study.tsv"
