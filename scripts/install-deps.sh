#!/usr/bin/env bash
# Installs, through apt-get, whatever of the build's needs this machine lacks:
# the native compilers, GoogleTest's sources, the EDF readers and the browser
# of the native tests, and for the Windows suite the 64-bit MinGW-w64
# cross-compiler and Wine. Runs as root on a fresh Debian machine without
# asking anything; does nothing when all is there.
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have cmake || need+=(cmake)
have ninja || need+=(ninja-build)
have g++ || need+=(g++)
have clang++ || need+=(clang)
have_pkg libclang-rt-14-dev || have_pkg libclang-rt-dev || need+=(libclang-rt-dev)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
have x86_64-w64-mingw32-g++-posix || need+=(g++-mingw-w64-x86-64-posix)
have x86_64-w64-mingw32-objdump || need+=(binutils-mingw-w64-x86-64)
# The Windows programs are 64-bit: Wine's 64-bit loader and its server suffice.
[ -x /usr/lib/wine/wine64 ] || need+=(wine64)
{ have wine && have wineserver && have wineboot; } || need+=(wine)
have python3 || need+=(python3)
# eegsession's reader tests read its EDF files back with EDFlib and with
# MNE-Python, which belongs to Debian's own /usr/bin/python3.
have_pkg libedf-dev || need+=(libedf-dev)
have_pkg python3-mne || need+=(python3-mne)
# The view's browser test renders a page with Debian's chromium and decodes
# the picture with zlib (the test alone links it).
have chromium || need+=(chromium)
[ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)

if [ ${#need[@]} -gt 0 ]; then
    echo "Installing: ${need[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -q </dev/null
    $SUDO env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${need[@]}" </dev/null
fi
