#!/usr/bin/env bash
# Times the programs that ship, each on the example configuration with
# standard input from /dev/null, beside the smallest program doing the same
# work, and compares their peak resident memory (median of 21 runs of
# /usr/bin/time -v). A report, not a test: it exits 0 whatever the figures.
#   Linux:   the program from the Debian package beside bench/minimal_evp.c
#            (plain EVP) and the same work as openssl command lines
#            (bench/openssl_cli.sh), for scale.
#   Windows: the program from the zip under wine beside
#            bench/minimal_cryptoapi.c (the same CryptoAPI calls), both in
#            one wine prefix with its server kept up, so that both pay the
#            same wine start-up.
# The packages come from scripts/make-release.sh, the yardsticks from the
# bench and windows-bench presets.
# Each comparison runs in BENCH_ROUNDS rounds (default 30) of BENCH_RUNS
# runs per command on Linux (default 20) and BENCH_WINE_RUNS under wine
# (default 4). BENCH_CPUS (for example 12,13) pins every timed run, and the
# wine server, to those cores (taskset): choose cores that no other job uses.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test windows hardening release
root=$PWD
jobs=${JOBS:-$(nproc)}
scripts/make-release.sh >/dev/null
version=$(sed -n 's/^project([^)]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$jobs" --target minimal_evp >/dev/null
cmake --preset windows-bench >/dev/null
cmake --build --preset windows-bench -j"$jobs" --target minimal_cryptoapi >/dev/null
pass_phrase=$(sed -n 's/.*PassFraise="\([^"]*\)".*/\1/p' examples/configuration.xml)

pin=()
if [ -n "${BENCH_CPUS:-}" ]; then
  pin=(taskset -c "$BENCH_CPUS")
fi

work=$(mktemp -d)
prefix="$work/wineprefix"
trap '"$root/scripts/wine-session.sh" stop "$prefix" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
dpkg-deb -x "dist/aes-selftest_${version}_amd64.deb" "$work/deb"
unzip -q "dist/aes-selftest-${version}-windows-x86_64.zip" -d "$work/zip"
# Every program timed is a fresh copy made the same way. The page cache
# holds a file in pieces whose size depends on how the file was written (a
# linker, an archive's extraction, cp), and that alone moved the time of
# one program by 1% and its peak RSS by 56 KiB.
windows_folder="$work/zip/aes-selftest-${version}-windows-x86_64"
mkdir "$work/bin"
cp "$work/deb/usr/bin/aes-selftest" "$root/build/bench/bench/minimal_evp" "$work/bin/"
cp "$root/build/windows-bench/bench/minimal_cryptoapi.exe" "$work/bin/"
cp "$windows_folder/aes-selftest.exe" "$work/bin/aes-selftest.exe.new"
mv "$work/bin/aes-selftest.exe.new" "$windows_folder/aes-selftest.exe"
program="$work/bin/aes-selftest"
minimal="$work/bin/minimal_evp"
windows_minimal="$work/bin/minimal_cryptoapi.exe"
wine_run="$root/scripts/wine-run.sh $prefix"
"${pin[@]}" scripts/wine-session.sh start "$prefix"

# The working directory holds the example configuration, as the zip's
# folder does.
cp examples/configuration.xml "$work/"
exec </dev/null

# Median of 21 runs of "Maximum resident set size" in KiB.
peak_rss() {
  for _ in $(seq 21); do
    "${pin[@]}" /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
  done | sort -n | sed -n 11p
}

# rounds NAME RUNS WARMUP [-n LABEL COMMAND]...: hyperfine over the commands in
# BENCH_ROUNDS rounds (default 30), the order reversed every other round,
# so that a machine whose speed drifts during the run (other jobs, clock
# changes) weighs on every command alike; round r goes to NAME.r.json.
rounds() {
  local name=$1 runs=$2 warmup=$3
  shift 3
  local forward=("$@") backward=() i
  for ((i = ${#forward[@]} - 3; i >= 0; i -= 3)); do
    backward+=("${forward[@]:i:3}")
  done
  for ((i = 1; i <= ${BENCH_ROUNDS:-30}; i++)); do
    if ((i % 2)); then set -- "${forward[@]}"; else set -- "${backward[@]}"; fi
    "${pin[@]}" hyperfine -N --style none --warmup "$warmup" --runs "$runs" --export-json "$work/$name.$i.json" "$@" >/dev/null 2>&1
  done
}

cd "$work"
rounds linux "${BENCH_RUNS:-20}" 3 \
  -n aes-selftest "$program" \
  -n minimal_evp "$minimal '$pass_phrase'" \
  -n openssl-cli "sh $root/bench/openssl_cli.sh '$pass_phrase'"
program_rss=$(peak_rss "$program")
minimal_rss=$(peak_rss "$minimal" "$pass_phrase")

cd "$windows_folder"
rounds wine "${BENCH_WINE_RUNS:-4}" 1 \
  -n aes-selftest.exe "$wine_run ./aes-selftest.exe" \
  -n minimal_cryptoapi.exe "$wine_run $windows_minimal '$pass_phrase'"
# shellcheck disable=SC2086 # wine_run is a command and its first argument
windows_rss=$(peak_rss $wine_run ./aes-selftest.exe)
# shellcheck disable=SC2086
windows_minimal_rss=$(peak_rss $wine_run "$windows_minimal" "$pass_phrase")

echo
# The median of all runs of each command, and the median over the rounds of
# the ratio of the medians within one round.
jq -r -s --argjson program_rss "$program_rss" --argjson minimal_rss "$minimal_rss" \
  --argjson windows_rss "$windows_rss" --argjson windows_minimal_rss "$windows_minimal_rss" '
  def median: sort | if length % 2 == 1 then .[length / 2 | floor] else (.[length / 2 - 1] + .[length / 2]) / 2 end;
  def in(runs; name): runs | map(.results[] | select(.command == name));
  def pooled(runs; name): [in(runs; name)[] | .times[]] | median;
  def r2: . * 100 | round / 100;
  def quartile(q): sort | .[(length - 1) * q | round];
  # The median of the per-round ratios, and their quartiles as a sign of the noise.
  def ratio(runs; a; b): [runs[] | [.results[] | select(.command == a) | .median][0] /
                          [.results[] | select(.command == b) | .median][0]]
    | "\(median | r2) (quartiles of the rounds \(quartile(0.25) | r2) to \(quartile(0.75) | r2))";
  def us: . * 1e6 | round;
  map(select(.results[0].command | endswith(".exe") | not)) as $linux
  | map(select(.results[0].command | endswith(".exe"))) as $wine
  | "Linux, program from the .deb (\($linux | length) rounds):",
    "  median wall time: aes-selftest \(pooled($linux; "aes-selftest") | us) us, minimal_evp \(pooled($linux; "minimal_evp") | us) us, openssl-cli \(pooled($linux; "openssl-cli") | us) us",
    "  aes-selftest / minimal_evp: \(ratio($linux; "aes-selftest"; "minimal_evp")) (target at most 1.05)",
    "  aes-selftest / openssl-cli: \(ratio($linux; "aes-selftest"; "openssl-cli"))",
    "  peak RSS: aes-selftest \($program_rss) KiB, minimal_evp \($minimal_rss) KiB, difference \($program_rss - $minimal_rss) KiB (target at most 1024)",
    "Windows under wine, program from the zip (\($wine | length) rounds):",
    "  median wall time: aes-selftest.exe \(pooled($wine; "aes-selftest.exe") | us) us, minimal_cryptoapi.exe \(pooled($wine; "minimal_cryptoapi.exe") | us) us",
    "  aes-selftest.exe / minimal_cryptoapi.exe: \(ratio($wine; "aes-selftest.exe"; "minimal_cryptoapi.exe")) (target at most 1.05)",
    "  peak RSS: aes-selftest.exe \($windows_rss) KiB, minimal_cryptoapi.exe \($windows_minimal_rss) KiB, difference \($windows_rss - $windows_minimal_rss) KiB (target at most 1024)"
' "$work"/linux.*.json "$work"/wine.*.json
