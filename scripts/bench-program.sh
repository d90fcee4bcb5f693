#!/usr/bin/env bash
# Times the whole program (Release, bench preset) on the example
# configuration with standard input from /dev/null, beside bench/minimal_evp.c
# (the same hash, encryption and decryption in plain EVP) and beside the
# same work as openssl command lines (bench/openssl_cli.sh), all with
# hyperfine in one run; then the peak resident memory of the program and of
# the minimal program with /usr/bin/time -v. Prints the ratios. A report, not
# a test: it exits 0 whatever the figures.
# BENCH_RUNS (default 300) sets hyperfine's runs per command.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test hardening
root=$PWD
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" --target aes-selftest minimal_evp >/dev/null
program="$root/build/bench/driver/aes-selftest"
minimal="$root/build/bench/bench/minimal_evp"
pass_phrase=$(sed -n 's/.*PassFraise="\([^"]*\)".*/\1/p' examples/configuration.xml)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/configuration.xml "$work/"
cd "$work"
exec </dev/null

hyperfine -N --style basic --warmup 20 --runs "${BENCH_RUNS:-300}" --export-json "$work/times.json" \
  -n aes-selftest "$program" \
  -n minimal_evp "$minimal '$pass_phrase'" \
  -n openssl-cli "sh $root/bench/openssl_cli.sh '$pass_phrase'"

# Median of 21 runs of "Maximum resident set size" in KiB.
peak_rss() {
  for _ in $(seq 21); do
    /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
  done | sort -n | sed -n 11p
}
program_rss=$(peak_rss "$program")
minimal_rss=$(peak_rss "$minimal" "$pass_phrase")

echo
jq -r --argjson program_rss "$program_rss" --argjson minimal_rss "$minimal_rss" '
  def median(name): first(.results[] | select(.command == name) | .median);
  median("aes-selftest") as $p | median("minimal_evp") as $m | median("openssl-cli") as $c
  | "median wall time: aes-selftest \($p * 1e6 | round) us, minimal_evp \($m * 1e6 | round) us, openssl-cli \($c * 1e6 | round) us",
    "aes-selftest / minimal_evp: \($p / $m * 100 | round / 100) (target at most 1.15)",
    "aes-selftest / openssl-cli: \($p / $c * 100 | round / 100)",
    "peak RSS: aes-selftest \($program_rss) KiB, minimal_evp \($minimal_rss) KiB, difference \($program_rss - $minimal_rss) KiB (target at most 1024)"
' "$work/times.json"
