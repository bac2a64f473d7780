#!/usr/bin/env bash
# Builds the Debian package of the three programs (the package preset: a
# Release build without the tests, packed by CPack) and prints its path:
# build/package/vantrel_VERSION_ARCH.deb. Install it with
#   sudo apt-get install ./build/package/vantrel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh package >&2
rm -f build/package/vantrel_*.deb
cpack --preset package >&2
ls build/package/vantrel_*.deb
