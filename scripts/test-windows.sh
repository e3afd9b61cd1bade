#!/usr/bin/env bash
# Cross-builds for Windows, then runs the Windows suite (tests/windows) under Wine on a private Xvfb
# display: platform services, GL through WGL, the DLL's exports and imports, and the headless host
# against the native one (parameter listing, rendered frames, GL state checks).
# Needs a native build in build/ (scripts/setup.sh) and GLINTMASK_WINDOWS=1 scripts/setup.sh's packages.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
start=$(date +%s)

cmake --build build -j"$(nproc)" --target glintmask glintmask-run glintmask_image_compare
scripts/build-windows.sh --tests

# A display of our own: the first free number from 90 on.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
xvfb_pid=""
wineserver_pid=""
cleanup() {
  set +e
  if [ -n "$wineserver_pid" ]; then
    wineserver -k 2>/dev/null  # ends this prefix's Wine processes and its server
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
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts in a new prefix
# One wineserver for the whole run, in the foreground so that its PID is ours to stop.
mkdir -p "$WINEPREFIX"
wineserver -f -p &
wineserver_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
timeout 300 wineboot --init >/dev/null 2>&1  # makes the prefix on the first run (about 25 s)

status=0
ctest --test-dir build-windows --output-on-failure -j2 --timeout 600 || status=$?
echo "Windows step: $(($(date +%s) - start)) s"
exit "$status"
