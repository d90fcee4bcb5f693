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
. "$(dirname "$0")/wine-env.sh"

case "$action" in
  start)
    mkdir -p "$WINEPREFIX"
    # A server left over from an interrupted run would keep stale state.
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
    # The server and the services that wine starts outlive this script;
    # they must not hold its output open, or a caller that waits for the
    # end of that output (CTest does) waits for them.
    log=$WINEPREFIX/session.log
    "$wineserver" -p </dev/null >"$log" 2>&1
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      # A first boot is slow and chatters about directories it creates.
      if ! "$wine" wineboot --init </dev/null >>"$log" 2>&1; then
        cat "$log" >&2
        exit 1
      fi
    fi
    # Returns once the prefix's services are up.
    if ! "$wine" cmd /c exit 0 </dev/null >>"$log" 2>&1; then
      cat "$log" >&2
      exit 1
    fi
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
