#!/usr/bin/env bash
# Installs through apt-get what one job of this project needs and this machine
# lacks. The jobs are named sets over one list of packages, so the main job
# installs only the native build's tools and the test command everything its
# suites use. Runs as root (or through sudo) on a fresh Debian machine without
# asking anything; does nothing when all is there.
#   install-deps.sh [SET]           install what SET needs (without one: test)
#   install-deps.sh --list SET      print every package of SET, one a line
#   install-deps.sh --dry-run SET   print what SET would install here, install nothing
# Sets: build (compiler, CMake, Ninja), demo (build and what scripts/demo.sh
# runs), fuzz (build and clang's libFuzzer), bench (build and bench/run.sh's
# tools and peers), test (every suite of scripts/test.sh).
set -euo pipefail

# The sets each set takes in besides its own packages.
declare -A includes=(
    [build]=""
    [demo]="build"
    [fuzz]="build"
    [bench]="build"
    [test]="build fuzz"
)

# One line per package: the set that needs it, the Debian package, and how to
# tell that it is here: every named command on PATH, the file, or any of the
# named packages installed. (What the demo runs besides its build, bash, grep,
# sed and coreutils, is in every Debian installation.) The view's browser test
# draws pages with chromium and decodes the picture with zlib; bench/view.sh
# times chromium. The bands verb's FFT is Eigen's (header-only); its tests
# and its benchmark's peer are SciPy's Welch, whose numpy also writes the
# example's windows for its picture.
# The bids tests run the BIDS validator on node, installed with npm by
# scripts/install-validator.sh.
# The watch verb's server is Boost.Beast over Boost.Asio, header-only in
# libboost-dev, so that the Windows build takes the same headers.
package_list() {
    cat <<'PACKAGES'
build  g++                         command  g++
build  cmake                       command  cmake
build  ninja-build                 command  ninja
build  libeigen3-dev               file     /usr/include/eigen3/unsupported/Eigen/FFT
build  libboost-dev                 file     /usr/include/boost/beast.hpp
fuzz   clang                       command  clang clang++
fuzz   libclang-rt-dev             package  libclang-rt-14-dev libclang-rt-dev
test   googletest                  file     /usr/src/googletest/CMakeLists.txt
test   g++-mingw-w64-x86-64-posix  command  x86_64-w64-mingw32-g++-posix
test   binutils-mingw-w64-x86-64   command  x86_64-w64-mingw32-objdump
test   wine64                      file     /usr/lib/wine/wine64
test   wine                        command  wine wineserver wineboot
test   libedf-dev                  package  libedf-dev
test   python3-mne                 package  python3-mne
test   python3-scipy               package  python3-scipy
test   python3-pandas              package  python3-pandas
test   chromium                    command  chromium
test   zlib1g-dev                  file     /usr/include/zlib.h
test   nodejs                      command  node
test   npm                         command  npm
bench  libbenchmark-dev            package  libbenchmark-dev
bench  mawk                        command  mawk
bench  python3                     command  python3
bench  libedf-dev                  package  libedf-dev
bench  chromium                    command  chromium
bench  python3-scipy               package  python3-scipy
PACKAGES
}

usage() {
    echo "usage: install-deps.sh [--list | --dry-run] SET   (sets: ${!includes[*]})" >&2
    exit 2
}

# The set and every set it takes in, each once.
expand_set() {
    local set=$1
    echo "$set"
    local inner
    for inner in ${includes[$set]}; do expand_set "$inner"; done
}

present() {
    local how=$1
    shift
    local name
    case $how in
        command)
            for name in "$@"; do command -v "$name" >/dev/null 2>&1 || return 1; done ;;
        file)
            [ -e "$1" ] ;;
        package)
            for name in "$@"; do
                dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' &&
                    return 0
            done
            return 1 ;;
        *)
            echo "install-deps: unknown check '$how'" >&2
            exit 2 ;;
    esac
}

mode=install
case ${1:-} in
    --list) mode=list; shift ;;
    --dry-run) mode=dry-run; shift ;;
esac
[ $# -le 1 ] || usage
chosen=${1:-test}
[ -n "$chosen" ] && [ -n "${includes[$chosen]+set}" ] || usage
sets=" $(expand_set "$chosen" | sort -u | tr '\n' ' ') "

need=()
while read -r set package how what; do
    [[ $sets == *" $set "* ]] || continue
    if [ "$mode" = list ]; then
        echo "$package"
    else
        # shellcheck disable=SC2086  # the check's words are several arguments
        present "$how" $what || need+=("$package")
    fi
done < <(package_list)
[ "$mode" = list ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if [ "$mode" = dry-run ]; then
    echo "Would install: ${need[*]:-nothing}"
    exit 0
fi
if [ ${#need[@]} -gt 0 ]; then
    echo "Installing: ${need[*]}"
    $SUDO apt-get update -q </dev/null
    $SUDO env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${need[@]}" </dev/null
fi
