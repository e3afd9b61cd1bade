#!/usr/bin/env bash
# Cross-builds for Windows, then runs the Windows suite (tests/windows) under Wine on a private Xvfb
# display: platform services, GL through WGL, the DLL's exports and imports, and the headless host
# against the native one (parameter listing, rendered frames, GL state checks).
# Needs a native build in build/ (scripts/setup.sh) and GLINTMASK_WINDOWS=1 scripts/setup.sh's packages.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/help.sh" "$@"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
start=$(date +%s)

cmake --build build -j"$(nproc)" --target glintmask glintmask-run glintmask_image_compare
scripts/build-windows.sh --tests

# A display of our own: the first free number from 90 on.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
xvfb_pid=""
wine_started=""
wineserver_pid=""
cleanup() {
  set +e
  [ -n "$wine_started" ] && wineserver -k 2>/dev/null  # ends this prefix's Wine processes and server
  if [ -n "$wineserver_pid" ]; then
    kill "$wineserver_pid" 2>/dev/null
    wait "$wineserver_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  return 0
}
trap cleanup EXIT
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!

export DISPLAY=":$display" WINEPREFIX="$here/build-windows/wine" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer prompts in a new prefix, and no debugger on a crash: a faulting
# program ends (and its test fails) instead of waiting in winedbg for ever.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
# The prefix is made (first run, about 25 s) or brought up to date with a server of its own, which
# may restart processes on the way: the tests start only once it and its processes are gone.
wine_started=1
timeout 300 wineboot --init >/dev/null 2>&1
timeout 60 wineserver -w
# Then one wineserver for the whole run, in the foreground so that its PID is ours to stop.
wineserver -f -p &
wineserver_pid=$!
# Its socket is in a folder named after the prefix's device and inode, under /tmp/.wine-UID (Wine)
# or /tmp/wine-XXXXXX (Debian's Wine). Until it is there, Wine would start a server of its own.
server_folder="server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
server_up() {
  for s in "/tmp/.wine-$(id -u)/$server_folder/socket" /tmp/wine-*/"$server_folder"/socket; do [ -S "$s" ] && return 0; done
  return 1
}
for _ in $(seq 100); do server_up && break; sleep 0.05; done
server_up || echo "test-windows: no socket of our wineserver ($server_folder) yet"
# The first program on a new server starts Wine's system processes, which stay and keep the output of
# whoever started them open: started here, so that no test's output pipe is held by them.
timeout 120 wine cmd /c exit >/dev/null 2>&1

status=0
ctest --test-dir build-windows --output-on-failure -j2 --timeout 600 || status=$?
echo "Windows step: $(($(date +%s) - start)) s"
exit "$status"
