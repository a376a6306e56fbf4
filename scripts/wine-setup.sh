#!/usr/bin/env bash
# Prepares a quiet Wine prefix (WINEPREFIX, else ~/.wine) once, so that no
# dialogue asks for Mono or Gecko and the first Windows test does not pay for
# it. Safe to run from many tests at once: the first one builds the prefix
# under a lock and the others wait for it. Reads nothing from standard input.
set -euo pipefail
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
prefix=${WINEPREFIX:-$HOME/.wine}
export WINEPREFIX=$prefix
[ -f "$prefix/system.reg" ] && exit 0

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/system.reg" ]; then
    echo "== preparing the Wine prefix in $prefix" >&2
    if ! wineboot --init </dev/null >"$prefix.log" 2>&1 || ! wineserver -w; then
        cat "$prefix.log" >&2
        echo "wine-setup: could not prepare the Wine prefix in $prefix" >&2
        exit 1
    fi
fi
