#!/usr/bin/env bash
# Installs the official BIDS validator that the bids tests judge their
# datasets with, at the version its lock file pins
# (tests/eegsession/bids/validator/package-lock.json), with npm ci into
# node_modules/ beside it, which git ignores. Does nothing when that version
# is installed already. Needs node and npm, which the test set of
# install-deps.sh installs; runs without asking anything.
set -euo pipefail
cd "$(dirname "$0")/../tests/eegsession/bids/validator"

lock_version() {
    node -p "require('./package-lock.json').packages['node_modules/bids-validator'].version"
}
installed_version() {
    node -p "require('./node_modules/bids-validator/package.json').version" 2>/dev/null || true
}

want=$(lock_version)
[ "$(installed_version)" = "$want" ] && exit 0
echo "Installing bids-validator $want (npm ci, pinned by its lock file)"
# The validator is plain JavaScript: no package's install script is needed.
npm ci --ignore-scripts --no-audit --no-fund --loglevel=error </dev/null
[ "$(installed_version)" = "$want" ] || { echo "install-validator: bids-validator $want did not install" >&2; exit 1; }
