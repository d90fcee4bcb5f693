#!/usr/bin/env bash
# Runs a program once in a fresh scratch working directory that holds one
# configuration, so a run never reads or writes the checkout.
# Usage: scripts/scratch-run.sh [--config FILE] [--expect-ok] PROGRAM [ARG...]
#   --config FILE  copied in as configuration.xml (default: examples/configuration.xml)
#   --expect-ok    also fail unless the status is 0 and a line is exactly "[Result] OK"
# Standard input is /dev/null. Prints stdout and stderr together, in order,
# with every CR removed; exits with the program's status (1 on a failed
# --expect-ok).
set -euo pipefail
source "$(dirname "$0")/common.bash"
config=$root/examples/configuration.xml
expect_ok=0
usage() {
  echo "usage: $0 [--config FILE] [--expect-ok] PROGRAM [ARG...]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --config)
      [ $# -ge 2 ] || usage
      config=$2
      shift 2
      ;;
    --expect-ok)
      expect_ok=1
      shift
      ;;
    --)
      shift
      break
      ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || usage
[ -f "$config" ] || { echo "$0: no configuration file $config" >&2; exit 2; }
program=$1
shift
# A relative path names a file from the caller's directory, not the scratch one.
case "$program" in
  /*) ;;
  */*) program=$PWD/$program ;;
esac

scratch_dir work
# The output lies beside the working directory, not in it.
mkdir "$work/run"
cp "$config" "$work/run/configuration.xml"
status=0
(cd "$work/run" && exec "$program" "$@" </dev/null >"$work/output" 2>&1) || status=$?
tr -d '\r' <"$work/output" >"$work/clean"
cat "$work/clean"

if [ "$expect_ok" -eq 1 ]; then
  if [ "$status" -ne 0 ]; then
    echo "$0: ${program##*/} exited with status $status, expected 0" >&2
    exit 1
  fi
  if ! grep -qx '\[Result\] OK' "$work/clean"; then
    echo "$0: ${program##*/} printed no line \"[Result] OK\"" >&2
    exit 1
  fi
fi
exit "$status"
