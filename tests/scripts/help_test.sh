#!/usr/bin/env bash
# Every script answers --help with its usage and does nothing else: the programs a script would run
# to install, build, test or render are stand-ins here that record being called, and none may be.
# Usage: help_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1 work=$2
rm -rf "$work" && mkdir -p "$work/bin"
for program in apt-get sudo npm cmake ctest make ninja dpkg-query git curl wine Xvfb ffmpeg montage clang++; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$program" "$work" >"$work/bin/$program"
  chmod +x "$work/bin/$program"
done
status=0
for script in "$src"/scripts/*.sh; do
  name=$(basename "$script")
  [ "$name" = help.sh ] && continue
  rm -f "$work/called"
  if ! out=$(cd "$work" && PATH="$work/bin:$PATH" bash "$script" --help 2>&1); then
    echo "FAIL: $name --help exits with an error: $out"; status=1
  fi
  [ -n "$out" ] || { echo "FAIL: $name --help prints nothing"; status=1; }
  if [ -e "$work/called" ]; then echo "FAIL: $name --help ran: $(tr '\n' ';' <"$work/called")"; status=1; fi
done
[ "$status" = 0 ] && echo "every script answers --help and runs nothing else"
exit "$status"
