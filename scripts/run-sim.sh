#!/usr/bin/env bash
# Installs what is missing, builds, and starts the simulator GUI in run/, a working
# directory that holds the shipped settings (copied there when none is present).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default
mkdir -p run
[ -f run/vantrel.ini ] || cp config/vantrel.ini run/vantrel.ini
cd run
exec ../build/default/src/app/programs/vantrel-sim "$@"
