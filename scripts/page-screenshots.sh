#!/usr/bin/env bash
# Installs what is missing, builds, and makes the pictures of the service's web
# page in docs/screenshots/ (1280 and 390 pixels wide, English and Russian):
# vantrel-cli serve on the simulated adapter, shown by a headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default
out=docs/screenshots
python=/usr/bin/python3  # Debian's, which has python3-selenium
[ -x "$python" ] || python=python3
"$python" tests/browser/page_test.py --cli build/default/src/app/programs/vantrel-cli --screenshots "$out"
# 256 colours without dithering keep the text sharp at a third of the size.
for picture in "$out"/page_*.png; do
  convert "$picture" -dither None -colors 256 "PNG8:$picture"
done
