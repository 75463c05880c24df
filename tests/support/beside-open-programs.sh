#!/bin/sh
# Runs a test program while the user has a Chromium, a Firefox and a Norva of their own
# open, the browsers each with a profile that says it is in use (Chromium's with a
# DevTools port): the tests must see none of them. The browsers are the decoy program
# under the browsers' names, found through /proc as the real ones are.
#   beside-open-programs.sh DECOY NORVA TEST-PROGRAM [ARGUMENTS...]
set -u
decoy=$1
norva=$2
shift 2
work=$(mktemp -d)
pids=
cleanup() {
    [ -n "$pids" ] && kill $pids 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

home="$work/home"
mkdir -p "$work/bin" "$home/.config/chromium" "$home/.mozilla/firefox/open.default"
cp "$decoy" "$work/bin/chromium"
cp "$decoy" "$work/bin/firefox-esr"
"$work/bin/chromium" --user-data-dir="$home/.config/chromium" &
chromium=$!
"$work/bin/firefox-esr" &
firefox=$!
pids="$chromium $firefox"
printf '9\n/devtools/browser/open\n' >"$home/.config/chromium/DevToolsActivePort"
ln -s "$(hostname)-$chromium" "$home/.config/chromium/SingletonLock"
printf '[Profile0]\nName=default\nIsRelative=1\nPath=open.default\n' \
    >"$home/.mozilla/firefox/profiles.ini"
ln -s "127.0.1.1:+$firefox" "$home/.mozilla/firefox/open.default/lock"

export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
QT_QPA_PLATFORM=offscreen "$norva" >/dev/null 2>&1 &
pids="$pids $!"
# The user's Norva is up before the tests start.
sleep 2
"$@"
