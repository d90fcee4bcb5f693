#!/usr/bin/env bash
# Starts many copies of the program at once, each through scratch-run.sh
# (a working directory of its own with the example configuration and no
# input), and requires every copy to exit 0 with "[Result] OK"; several
# rounds.
#   with WINEPREFIX: PROGRAM is a Windows program, run under wine, 12
#            copies a round, in that prefix made anew, whose per-user key
#            containers are deleted before every round, so each round is a
#            first run on that profile;
#   without: a native program, 50 copies a round.
# COPIES and ROUNDS override the numbers (5 rounds by default).
# Usage: scripts/concurrent-first-runs.sh PROGRAM [WINEPREFIX]
set -euo pipefail
source "$(dirname "$0")/common.bash"

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 PROGRAM [WINEPREFIX]" >&2
  exit 2
fi
# Absolute paths: the runs start in scratch directories.
program=$(realpath -m "$1")
prefix=${2:+$(realpath -m "$2")}
rounds=${ROUNDS:-5}
if [ ! -f "$program" ]; then
  echo "$program is missing: build it first" >&2
  exit 2
fi

run=("$program")
copies=${COPIES:-50}
if [ -n "$prefix" ]; then
  run=("$root/scripts/wine-run.sh" "$prefix" "$program")
  copies=${COPIES:-12}
  # A new prefix: wineboot sets it up without opening any key container.
  rm -rf "$prefix"
  wine_session "$prefix"
fi
scratch_dir work

# Every copy of the round at once; a copy's output goes to its own file.
# Sets bad to the number of copies that failed.
run_round() {
  local round=$1 i
  local pids=()
  mkdir -p "$work/round$round"
  for ((i = 1; i <= copies; i++)); do
    "$root/scripts/scratch-run.sh" --expect-ok "${run[@]}" \
      >"$work/round$round/copy$i" 2>&1 &
    pids+=($!)
  done
  bad=0
  for ((i = 1; i <= copies; i++)); do
    if ! wait "${pids[i - 1]}"; then
      bad=$((bad + 1))
      echo "-- round $round, copy $i:" >&2
      cat "$work/round$round/copy$i" >&2
      echo >&2
    fi
  done
}

failed=0
for ((round = 1; round <= rounds; round++)); do
  if [ -n "$prefix" ]; then
    # The default key container lives under the user's registry hive.
    "$root/scripts/wine-run.sh" "$prefix" reg delete 'HKCU\Software\Wine\Crypto\RSA' /f \
      >/dev/null 2>&1 || true
  fi
  start=$(date +%s%N)
  run_round "$round"
  failed=$((failed + bad))
  millis=$((($(date +%s%N) - start) / 1000000))
  printf 'round %d: %d of %d copies OK (%d.%03d s)\n' "$round" "$((copies - bad))" "$copies" \
    $((millis / 1000)) $((millis % 1000))
done

if [ "$failed" -ne 0 ]; then
  echo "$failed of $((rounds * copies)) concurrent runs did not exit 0 with [Result] OK" >&2
  exit 1
fi
echo "all $((rounds * copies)) concurrent runs exited 0 with [Result] OK"
