#!/usr/bin/env bash
# Runs one Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARGS...].
# CTest uses it as the emulator of the Windows build. It silences Wine's own
# diagnostics and the Mono and Gecko installers (no dialogue may wait for a
# user who is not there) and prepares the prefix once if it is new.
set -euo pipefail
prefix=$(realpath -m "$1")
shift
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# The 64-bit loader directly: Debian's wine script only adds a hint about the
# missing 32-bit Wine, which these 64-bit programs do not need.
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=$(command -v wine64 || command -v wine || true)
if [ -z "$loader" ] || ! command -v wineserver >/dev/null; then
    echo "wine-run: Wine is not installed (scripts/install-deps.sh installs it)" >&2
    exit 127
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bash "$here/../scripts/wine-setup.sh"

# Wine's server and its background services outlive the program that starts
# them and keep its output open, so CTest would wait for them after every
# test. They are started here instead, detached from all output, and kept for
# a while so the next test finds them running (wineserver -p answers 0 only
# when it started a new server).
(
    flock 9
    if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
        "$loader" cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&-
    fi
) 9>"$prefix.lock"

exec "$loader" "$@"
