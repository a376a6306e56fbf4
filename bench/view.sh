#!/usr/bin/env bash
# The view's figures for bench/run.sh, which passes the folder of the built
# programs, the data folder and the number of runs: for a session of a whole
# day (8,640 markers, 99 intervals and the analyser's report), the time and
# peak memory of `eegsession view`, the size of its page, and the time
# headless Chromium takes to render that page to a PNG, against the same
# browser rendering an empty page (its start-up and the screenshot alone).
set -euo pipefail
bin=$1 data=$2 runs=$3

session=$data/view-day
rm -rf "$session"
mkdir -p "$session"
"$bin/make_session" 8640 "$session/markers.txt" "$session/intervals.txt" 99
(cd "$session" && printf '\n\n\n\n\n\n' | "$bin/bandstats" >/dev/null)
printf '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>empty</title></head><body></body></html>\n' \
    >"$session/empty.html"

chromium=${EEG_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
source "$(dirname "$0")/figures.sh"
# render PAGE PNG: one headless screenshot, its "SECONDS PEAK_KIB STATUS" line.
render() {
    local profile=$session/profile
    rm -rf "$profile"
    mkdir -p "$profile"
    local sandbox=()
    [ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
    "$bin/measure" --stdout "$session/chromium.log" -- "$chromium" --headless --disable-gpu \
        --disable-quic --no-first-run --disable-background-networking --disable-component-update \
        --disable-sync "${sandbox[@]}" --user-data-dir="$profile" --screenshot="$2" \
        --window-size=1280,1400 "file://$1" 2>"$session/chromium-stderr.log"
}

view="" peak="" page="" empty=""
for ((run = 1; run <= runs; run++)); do
    line=$("$bin/measure" --stdout "$session/view.txt" -- \
        "$bin/eegsession" view "$session" -o "$session/session.html")
    [ "$(field "$line" 3)" = 0 ] || { echo "eegsession view failed on the day's session" >&2; exit 1; }
    view=$(min "$view" "$(field "$line" 1)")
    peak=$(max "$peak" "$(field "$line" 2)")
    if [ -n "$chromium" ]; then
        page=$(min "$page" "$(field "$(render "$session/session.html" "$session/session.png")" 1)")
        empty=$(min "$empty" "$(field "$(render "$session/empty.html" "$session/empty.png")" 1)")
    fi
done

echo
echo "== eegsession view on a day's session: 8640 markers, 99 intervals (best of $runs runs)"
row "page size, bytes" "$(stat -c %s "$session/session.html")"
row "eegsession view wall time, s" "$(printf '%.3g' "$view")"
row "eegsession view peak memory, MiB" "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')"
if [ -n "$chromium" ]; then
    row "Chromium page to PNG, s" "$(printf '%.3g' "$page")"
    row "Chromium empty page to PNG, s" "$(printf '%.3g' "$empty")"
    row "the page's own share, s" "$(awk -v a="$page" -v b="$empty" 'BEGIN { printf "%.3g", a - b }')"
else
    echo "  (no chromium on PATH and no EEG_CHROMIUM: no rendering figures)"
fi
