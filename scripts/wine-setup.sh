#!/usr/bin/env bash
# Prepares a quiet Wine prefix once, so the first Windows test does not pay for
# it and no dialogue asks for Mono or Gecko.
set -euo pipefail
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
prefix=${WINEPREFIX:-$HOME/.wine}
if [ ! -f "$prefix/system.reg" ]; then
    echo "== preparing the Wine prefix in $prefix"
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w || true
fi
