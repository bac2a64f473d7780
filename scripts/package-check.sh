#!/usr/bin/env bash
# Checks the package that scripts/package.sh built with lintian (any error
# fails), installs it with apt-get and runs the installed programs as a user
# would, from a folder without vantrel.ini (so that they make and use the
# user's own settings): vantrel-cli --version, a simulated learn and play, and
# vantrel-sim --check on the offscreen platform. Removes the package again,
# also when a step fails. Needs root, or sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(ls build/package/vantrel_*.deb)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

lintian --fail-on error "$deb"

work=$(mktemp -d)
remove() {
  $sudo apt-get remove -y -q vantrel >/dev/null
  rm -rf "$work"
}
$sudo apt-get install -y -q "./$deb"
trap remove EXIT

cd "$work"
export XDG_CONFIG_HOME="$work/config"
settings="$XDG_CONFIG_HOME/vantrel/vantrel.ini"
fail() { echo "package check: $*" >&2; exit 1; }

[ "$(command -v vantrel-cli)" = /usr/bin/vantrel-cli ] || fail "vantrel-cli is not the installed one"
vantrel-cli --version
vantrel-cli --simulate --sim-sample nec-power learn tv.ir --name Power | tee learn.log
grep -qxF "Settings file \"$settings\", a copy of \"/usr/share/vantrel/vantrel.ini\"" learn.log ||
  fail "the log does not name the settings made from the shipped file"
vantrel-cli --simulate --sim-output sent.mode2 play tv.ir Power --count 1
# The first mark is the NEC leader of 9 ms.
awk 'NR == 1 { exit !($1 == "pulse" && $2 > 8500 && $2 < 9500) }' sent.mode2 ||
  fail "the play sent no NEC leader: $(head -1 sent.mode2)"
# The service answers LIRC's irsend for the remote just learned, and ends on SIGTERM.
vantrel-cli --simulate --sim-output served.mode2 serve --socket "$work/lircd" tv.ir 2>serve.log &
serve=$!
for _ in $(seq 100); do [ -S "$work/lircd" ] && break; sleep 0.05; done
irsend -d "$work/lircd" SEND_ONCE tv Power || { kill "$serve"; fail "serve did not send: $(cat serve.log)"; }
kill -TERM "$serve"
wait "$serve" || fail "serve did not end cleanly: $(cat serve.log)"
grep -q '^pulse' served.mode2 || fail "serve sent nothing"
QT_QPA_PLATFORM=offscreen vantrel-sim --check
[ ! -e vantrel.ini ] || fail "a vantrel.ini appeared in the start folder"
[ -f "$settings" ] || fail "no $settings"
for file in /usr/bin/vantrel /usr/bin/vantrel-sim /usr/share/applications/vantrel.desktop \
            /usr/share/applications/vantrel-sim.desktop /usr/share/icons/hicolor/32x32/apps/vantrel.png \
            /usr/share/man/man1/vantrel-cli.1.gz /usr/share/doc/vantrel/copyright \
            /usr/share/doc/vantrel/changelog.gz /usr/lib/systemd/system/vantrel.service; do
  [ -f "$file" ] || fail "$file is not installed"
done

trap - EXIT
remove
[ ! -e /usr/bin/vantrel-cli ] || fail "vantrel-cli is still there after the package was removed"
echo "package check: installed, ran and removed $deb"
