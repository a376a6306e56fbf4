#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang's libFuzzer and runs each over
# its seed corpus for a bounded time: the first argument, in seconds per
# target (default 60). Fails on the first crash, sanitizer report, time-out
# or disagreement a target finds; its input is left in build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
bash scripts/install-deps.sh fuzz

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DEEG_WARNINGS_AS_ERRORS=ON -DEEG_BUILD_TESTS=OFF -DEEG_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

mkdir -p "$build/artifacts"
for target in "$build"/bin/*_fuzz; do
    name=$(basename "$target" _fuzz)
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    dictionary=()
    [ -f "fuzz/corpus/$name.dict" ] && dictionary=(-dict="fuzz/corpus/$name.dict")
    echo "== $name: ${seconds} s"
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$build/artifacts/$name-" -print_final_stats=1 "${dictionary[@]}" \
        "$corpus" "fuzz/corpus/$name"
done
echo "== every fuzz target ran ${seconds} s without a finding"
