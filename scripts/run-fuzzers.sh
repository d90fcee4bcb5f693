#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a bounded time,
# starting from its seed corpus in fuzz/corpus/. A crash, a failed check, a
# sanitizer report, a leak or a timeout fails the script; the input that
# caused it is kept under build/fuzz/findings/. New inputs found on the way
# go to a scratch corpus, never into the checkout.
# A target's dictionary, fuzz/<target>.dict, is used when there is one.
# FUZZ_SECONDS sets the time per target (default 60).
set -euo pipefail
source "$(dirname "$0")/common.bash"
cd "$root"
seconds=${FUZZ_SECONDS:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${JOBS:-$(nproc)}" --target fuzz_load_pass_phrase fuzz_nesting_depth \
  fuzz_cipher_buffers >/dev/null

findings="$root/build/fuzz/findings"
scratch_dir scratch
failures=0
for target in fuzz_load_pass_phrase fuzz_nesting_depth fuzz_cipher_buffers; do
  mkdir -p "$findings/$target" "$scratch/$target"
  echo "== $target, ${seconds}s"
  dict=()
  if [ -f "fuzz/$target.dict" ]; then
    dict=(-dict="$root/fuzz/$target.dict")
  fi
  status=0
  (cd "$scratch" && TMPDIR="$scratch" "$root/build/fuzz/fuzz/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "${dict[@]}" -artifact_prefix="$findings/$target/" \
    "$scratch/$target" "$root/fuzz/corpus/$target" >"$scratch/$target.log" 2>&1) || status=$?
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' \
    "$scratch/$target.log" || true
  if [ "$status" -ne 0 ]; then
    echo "FINDING in $target (exit $status); input kept in $findings/$target/"
    tail -n 60 "$scratch/$target.log"
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "fuzzing: $failures target(s) found a problem" >&2
  exit 1
fi
echo "fuzzing: no finding"
