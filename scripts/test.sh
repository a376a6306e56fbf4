#!/usr/bin/env bash
# Builds and runs every test (after installing what they need, the BIDS
# validator too): the native suite, the same suite under the
# sanitizers, each fuzz target for a minute, and the Windows build's suite under Wine (the Windows build
# prepares its own Wine prefix; see cmake/wine-run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
bash scripts/install-validator.sh

jobs=$(nproc 2>/dev/null || echo 2)
run_suite() {
    local preset=$1
    local start=$SECONDS
    echo "== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset: built in $((SECONDS - start)) s; tests"
    # CTest's own summary stays the last thing a suite prints.
    ctest --preset "$preset" -j "$jobs"
}

run_suite native
run_suite sanitize
bash scripts/fuzz.sh 60
run_suite windows
