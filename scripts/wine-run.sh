#!/bin/sh
# Runs one Windows program under wine in the given prefix: no console noise
# from wine itself, no display, no .NET or Gecko installers. CTest uses it
# as the emulator of the cross build; the exit status is the program's.
# Usage: scripts/wine-run.sh PREFIX PROGRAM.exe [ARG...]
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM [ARG...]" >&2
  exit 2
fi
WINEPREFIX=$1
shift
export WINEPREFIX
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
exec "${WINE:-wine}" "$@"
