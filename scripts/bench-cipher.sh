#!/usr/bin/env bash
# Builds the bench preset and runs bench_cipher: createAesKey, encryptData and
# decryptData beside plain EVP at 4 bytes, 16 KiB and 1 MiB, repeated and
# interleaved, then prints each pair's ratio of median CPU times. A report,
# not a test: it exits 0 whatever the figures.
# BENCH_REPETITIONS (default 10) sets the repetitions of each benchmark.
set -euo pipefail
source "$(dirname "$0")/common.bash"
cd "$root"
cmake --preset bench >/dev/null
cmake --build --preset bench -j"${JOBS:-$(nproc)}" --target bench_cipher >/dev/null

scratch_dir work
out=$work/bench.json
build/bench/bench/bench_cipher --benchmark_repetitions="${BENCH_REPETITIONS:-10}" \
  --benchmark_min_time=0.2 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$out"

# ours/plain time per call (target at 4 bytes: at most 2) and plain/ours,
# the throughput ratio (target at 1 MiB: at least 0.9).
jq -r '
  def median(name): first(.benchmarks[] | select(.name == name + "_median") | .cpu_time);
  ["operation", "bytes", "ours ns", "EVP ns", "time ratio", "throughput ratio"],
  (. as $run
   | [["createAesKey", "EvpDigest"], ["encryptData", "EvpEncrypt"], ["decryptData", "EvpDecrypt"]][]
   as [$ours, $plain]
   | ("4", "16384", "1048576") as $size
   | ($run | median("BM_" + $ours + "/" + $size)) as $a
   | ($run | median("BM_" + $plain + "/" + $size)) as $b
   | [$ours, $size, ($a | floor), ($b | floor), ($a / $b * 100 | round / 100),
      ($b / $a * 100 | round / 100)])
  | @tsv' "$out" | awk -F'\t' '{ printf "%-13s %8s %10s %10s %11s %17s\n", $1, $2, $3, $4, $5, $6 }'
