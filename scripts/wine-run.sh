#!/bin/sh
# Runs one Windows program under wine in the given prefix, in the
# environment of wine-env.sh. CTest uses it as the emulator of the cross
# build; the exit status is the program's.
# Usage: scripts/wine-run.sh PREFIX PROGRAM.exe [ARG...]
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM [ARG...]" >&2
  exit 2
fi
WINEPREFIX=$1
shift
. "$(dirname "$0")/wine-env.sh"
exec "$wine" "$@"
