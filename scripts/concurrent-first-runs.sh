#!/usr/bin/env bash
# Starts many copies of the program at once, each in a working directory of
# its own with the example configuration and no input, and requires every
# copy to print "[Result] OK"; several rounds.
#   windows: the cross-built program under wine, 12 copies a round, in a
#            fresh prefix whose per-user key containers are deleted before
#            every round, so each round is a first run on that profile;
#   linux:   the native program, 50 copies a round.
# COPIES and ROUNDS override the numbers (5 rounds by default). Run after
# the build of that platform.
# Usage: scripts/concurrent-first-runs.sh linux|windows
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ $# -ne 1 ]; then
  echo "usage: $0 linux|windows" >&2
  exit 2
fi
platform=$1
rounds=${ROUNDS:-5}
case "$platform" in
  linux)
    copies=${COPIES:-50}
    program=$root/build/linux/driver/aes-selftest
    ;;
  windows)
    copies=${COPIES:-12}
    program=$root/build/windows/driver/aes-selftest.exe
    prefix=$root/build/windows/first-runs-prefix
    ;;
  *)
    echo "usage: $0 linux|windows" >&2
    exit 2
    ;;
esac
if [ ! -x "$program" ] && [ ! -f "$program" ]; then
  echo "$program is missing: build the $platform preset first" >&2
  exit 2
fi

work=$(mktemp -d)
cleanup() {
  if [ "$platform" = windows ]; then
    scripts/wine-session.sh stop "$prefix" || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$platform" = windows ]; then
  # A new prefix: wineboot sets it up without opening any key container.
  rm -rf "$prefix"
  scripts/wine-session.sh start "$prefix"
fi

# Every copy of the round at once; a copy's output goes to its directory.
run_round() {
  local round=$1 i
  local pids=()
  for ((i = 1; i <= copies; i++)); do
    local dir=$work/round$round/copy$i
    mkdir -p "$dir"
    cp examples/configuration.xml "$dir/"
    if [ "$platform" = windows ]; then
      (cd "$dir" && exec "$root/scripts/wine-run.sh" "$prefix" "$program" \
        </dev/null >output 2>&1) &
    else
      (cd "$dir" && exec "$program" </dev/null >output 2>&1) &
    fi
    pids+=($!)
  done
  # The exit status is judged by the output below.
  for pid in "${pids[@]}"; do
    wait "$pid" || true
  done
}

failed=0
for ((round = 1; round <= rounds; round++)); do
  if [ "$platform" = windows ]; then
    # The default key container lives under the user's registry hive.
    scripts/wine-run.sh "$prefix" reg delete 'HKCU\Software\Wine\Crypto\RSA' /f \
      >/dev/null 2>&1 || true
  fi
  start=$(date +%s%N)
  run_round "$round"
  millis=$((($(date +%s%N) - start) / 1000000))
  ok=0
  for ((i = 1; i <= copies; i++)); do
    output=$work/round$round/copy$i/output
    if tr -d '\r' <"$output" | grep -qx '\[Result\] OK'; then
      ok=$((ok + 1))
    else
      failed=$((failed + 1))
      echo "-- round $round, copy $i:" >&2
      cat "$output" >&2
      echo >&2
    fi
  done
  printf 'round %d: %d of %d copies OK (%d.%03d s)\n' "$round" "$ok" "$copies" \
    $((millis / 1000)) $((millis % 1000))
done

if [ "$failed" -ne 0 ]; then
  echo "$failed of $((rounds * copies)) concurrent runs did not print [Result] OK" >&2
  exit 1
fi
echo "all $((rounds * copies)) concurrent runs printed [Result] OK"
