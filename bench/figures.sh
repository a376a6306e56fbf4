# The helpers every benchmark script uses to keep the best of its runs and to
# print its table; sourced by bench/run.sh and the scripts it calls.

# min A B, max A B: the smaller (larger) of two decimal numbers; an empty A
# counts as none yet.
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 > a + 0) ? b : a }'; }
# ratio A B [DECIMALS]: A / B, with two decimals unless told.
ratio() { awk -v a="$1" -v b="$2" -v d="${3:-2}" 'BEGIN { printf "%.*f", d, a / b }'; }
# mib KIB: kibibytes as mebibytes with one decimal.
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
# field LINE N: the Nth space-separated word of a measure line.
field() { echo "$1" | cut -d' ' -f"$2"; }

# row LABEL VALUE...: one line of the table.
row() {
    printf '%-40s' "$1"
    shift
    for value in "$@"; do printf '%16s' "$value"; done
    printf '\n'
}
# each FUNCTION: the function's value for every size of the caller's sizes.
each() {
    local values=()
    for n in "${sizes[@]}"; do values+=("$($1 "$n")"); done
    echo "${values[@]}"
}

# edf_session BIN DATA N: the folder of a session of N windows of 5,120 lines
# with a marker per window and forty intervals, made once by make_windows and
# make_session and kept in DATA (the EDF export's and the bids add's session).
edf_session() {
    local bin=$1 data=$2 n=$3
    local session=$data/edf-$n
    if [ ! -f "$session/window_files/w$n" ] || [ -f "$session/window_files/w$((n + 1))" ]; then
        rm -rf "$session"
        mkdir -p "$session/window_files"
        "$bin/make_windows" "$n" "$session" >&2
        "$bin/make_session" "$n" "$session/markers.txt" "$session/intervals.txt" >&2
    fi
    echo "$session"
}
