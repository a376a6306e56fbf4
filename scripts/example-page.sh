#!/usr/bin/env bash
# Remakes the page of the bundled example and its picture: the page
# tests/eegsession/view/golden/example-session.html, which the view's tests compare
# byte for byte with what every build writes, and docs/example-session.png,
# which the README shows, drawn by headless Chromium from the page of the same
# example with made-up window files (scripts/example-windows.py), so that the
# picture shows the signal panel too. The example itself has no windows, and
# its golden page says that the panel needs them. Then a day's session made up
# here (8,640 markers, 99 intervals and the analyser's report on them, no
# windows): docs/day-session.png, which docs/eegsession.md shows.
#   bash scripts/example-page.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

work=build/example-page
rm -rf "$work"
mkdir -p "$work/example" "$work/with-windows/example" "$work/profile"
cp examples/markers.txt examples/intervals.txt examples/TAV_statistics.txt "$work/example/"
cp examples/markers.txt examples/intervals.txt examples/TAV_statistics.txt "$work/with-windows/example/"
page=tests/eegsession/view/golden/example-session.html
build/release/bin/eegsession view "$work/example" -o "$page"
/usr/bin/python3 scripts/example-windows.py "$work/with-windows/example"
pictured=$work/with-windows/example/session.html
build/release/bin/eegsession view "$work/with-windows/example" -o "$pictured" >/dev/null

chromium=${EEG_CHROMIUM:-$(command -v chromium || command -v chromium-browser)}
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
# picture PAGE PNG HEIGHT: the page drawn 1280 pixels wide.
picture() {
    rm -rf "$work/profile"
    mkdir -p "$work/profile"
    "$chromium" --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync "${sandbox[@]}" --user-data-dir="$PWD/$work/profile" \
        --hide-scrollbars --window-size="1280,$3" --screenshot="$PWD/$2" \
        "file://$PWD/$1" >"$work/chromium.log" 2>&1
}
picture "$pictured" docs/example-session.png 1040

# A day: one marker every ten seconds wandering through the bands as an alpha
# share does, about one in twenty invalid; an interval every 870 s, 300 to
# 780 s long, the example's five tasks in turn. A fixed generator, so the
# picture is the same on every machine.
mkdir -p "$work/day"
awk 'BEGIN {
    state = 12345
    for (k = 1; k <= 8640; k++) {
        state = (state * 1664525 + 1013904223) % 4294967296
        if (int(state / 256) % 100 < 5) { print k, "-2.0000"; continue }
        state = (state * 1664525 + 1013904223) % 4294967296
        v = 0.5 + 0.35 * sin(k / 40) + (int(state / 256) % 3001) / 10000 - 0.15
        printf "%d %.4f\n", k, v < 0 ? 0 : (v > 0.9999 ? 0.9999 : v)
    }
}' >"$work/day/markers.txt"
awk 'BEGIN {
    split("eyes closed rest|eyes open rest|mental arithmetic|reading aloud|music listening", task, "|")
    for (k = 0; k < 99; k++) {
        start = k * 870 + 100
        printf "%d %d %d 1 0 0 %s\n", start, start + 300 + (k * 7 % 9) * 60, k % 5 + 1, task[k % 5 + 1]
    }
}' >"$work/day/intervals.txt"
(cd "$work/day" && printf '\n\n\n\n\n\n' | ../../release/bin/bandstats >/dev/null)
build/release/bin/eegsession view "$work/day" -o "$work/day/session.html" >/dev/null
picture "$work/day/session.html" docs/day-session.png 1000
echo "Wrote $page, docs/example-session.png and docs/day-session.png"
