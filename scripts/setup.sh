#!/usr/bin/env bash
# Installs the Debian packages that building and testing Vantrel need, when missing.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config
          ccache  # CI keeps what it compiled between its runs on one machine
          qt6-base-dev libgl-dev fonts-dejavu-core
          qt6-translations-l10n  # Qt's own dialogs (file dialogs, message boxes) in Russian
          libgtest-dev libgmock-dev libbenchmark-dev libxml2-utils
          clang libclang-rt-14-dev linux-libc-dev
          lirc  # irsimsend and irsimreceive judge the lircd.conf import and export
          desktop-file-utils groff-base
          lintian  # package-check.sh checks the Debian package with it
          librsvg2-bin imagemagick  # the SVG plots' tests render them with rsvg-convert and ImageMagick,
          libmagickcore-6.q16-6-extra gsfonts  # whose SVG reader and fallback font come as recommendations
          nlohmann-json3-dev  # JSON of the home-automation formats and the service
          libmosquitto-dev mosquitto mosquitto-clients  # the service's MQTT client, and the broker its tests start
          lirc-compat-remotes  # the lircd.conf files that the converter's tests read
          libcpp-httplib-dev  # the service's web page and its JSON interface
          chromium chromium-driver python3-selenium  # the web page's tests in a headless browser
         )

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
