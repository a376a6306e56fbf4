#!/usr/bin/env bash
# Remakes the page of the bundled example and its picture: the page
# tests/eegsession/view/golden/example-session.html, which the view's tests compare
# byte for byte with what every build writes, and docs/example-session.png,
# which the README shows, drawn by headless Chromium from the page of the same
# example with made-up window files (scripts/example-windows.py), so that the
# picture shows the signal panel too. The example itself has no windows, and
# its golden page says that the panel needs them.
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
"$chromium" --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync "${sandbox[@]}" --user-data-dir="$PWD/$work/profile" \
    --hide-scrollbars --window-size=1280,1040 --screenshot="$PWD/docs/example-session.png" \
    "file://$PWD/$pictured" >"$work/chromium.log" 2>&1
echo "Wrote $page and docs/example-session.png"
