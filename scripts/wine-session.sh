#!/bin/sh
# Keeps one wine server up for a series of runs in one prefix.
#   start: creates the prefix if needed (wineboot, slow only the first
#          time) and leaves a persistent server running;
#   stop:  ends that server and every process of the prefix.
# Usage: scripts/wine-session.sh start|stop PREFIX
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 start|stop PREFIX" >&2
  exit 2
fi
action=$1
WINEPREFIX=$2
export WINEPREFIX
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=${WINE:-wine}
wineserver=${WINESERVER:-wineserver}

case "$action" in
  start)
    mkdir -p "$WINEPREFIX"
    # A server left over from an interrupted run would keep stale state.
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
    "$wineserver" -p
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      # A first boot chatters about directories it is about to create.
      if ! "$wine" wineboot --init >"$WINEPREFIX/wineboot.log" 2>&1; then
        cat "$WINEPREFIX/wineboot.log" >&2
        exit 1
      fi
    fi
    # Waits until wineboot's own start-up work is done.
    "$wine" cmd /c exit 0
    ;;
  stop)
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
    ;;
  *)
    echo "usage: $0 start|stop PREFIX" >&2
    exit 2
    ;;
esac
