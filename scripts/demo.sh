#!/usr/bin/env bash
# The main job on the bundled example: builds the programs and runs the
# analyser over examples/markers.txt and examples/intervals.txt with every
# answer left at its default, then shows the report it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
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
