#!/usr/bin/env bash
# Every bench and tool program answers --help with its usage (status 0) and a bad argument with a
# message on standard error (status 1 or 2), never with an uncaught exception or a crash.
# Usage: bench/cli_test.sh PROGRAM BAD_ARGUMENT... [-- PROGRAM BAD_ARGUMENT...]...
set -uo pipefail
failed=0
check() {
  local program=$1; shift
  local name; name=$(basename "$program")
  local out err code
  out=$("$program" --help 2>/dev/null); code=$?
  if [ "$code" -ne 0 ] || [ -z "$out" ]; then
    echo "FAIL $name --help: status $code, ${#out} bytes of usage"; failed=1
  fi
  err=$("$program" "$@" 2>&1 >/dev/null); code=$?
  if [ "$code" -ne 1 ] && [ "$code" -ne 2 ] || [ -z "$err" ] || [[ $err == *terminate* ]]; then
    echo "FAIL $name $*: status $code, message: ${err:0:200}"; failed=1
  else
    echo "ok   $name $*: ${err%%$'\n'*}"
  fi
}
args=()
for a in "$@" --; do
  if [ "$a" = -- ]; then
    [ ${#args[@]} -gt 0 ] && check "${args[@]}"
    args=()
  else
    args+=("$a")
  fi
done
exit $failed
