#!/usr/bin/env bash
# Times the programs that ship, each on the example configuration with
# standard input from /dev/null, beside the smallest program doing the same
# work, and compares their peak resident memory. A report, not a test: it
# exits 0 whatever the figures.
#   Linux:   the program from the Debian package beside bench/minimal_evp.c
#            (plain EVP) and the same work as openssl command lines
#            (bench/openssl_cli.sh), for scale.
#   Windows: the program from the zip under wine beside
#            bench/minimal_cryptoapi.c (the same CryptoAPI calls), both in
#            one wine prefix with its server kept up, so that both pay the
#            same wine start-up.
# The packages come from scripts/make-release.sh, the yardsticks and the
# runner (bench/alternate.c) from the bench and windows-bench presets.
# Each comparison runs the two programs in alternation: BENCH_ROUNDS rounds
# (default 100 on Linux, BENCH_WINE_ROUNDS = 30 under wine) of BENCH_PAIRS
# pairs of runs (default 20; BENCH_WINE_PAIRS = 4). BENCH_CPUS (for example
# 12,13) pins every timed run, and the wine server, to those cores
# (taskset): choose cores that no other job uses.
set -euo pipefail
source "$(dirname "$0")/common.bash"
cd "$root"
jobs=${JOBS:-$(nproc)}
scripts/make-release.sh >/dev/null
cmake --preset bench >/dev/null
version=$(project_version build/bench)
cmake --build --preset bench -j"$jobs" --target minimal_evp alternate >/dev/null
cmake --preset windows-bench >/dev/null
cmake --build --preset windows-bench -j"$jobs" --target minimal_cryptoapi >/dev/null
pass_phrase=$(sed -n 's/.*PassFraise="\([^"]*\)".*/\1/p' examples/configuration.xml)

pin=()
if [ -n "${BENCH_CPUS:-}" ]; then
  pin=(taskset -c "$BENCH_CPUS")
fi

scratch_dir work
prefix="$work/wineprefix"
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
wine_run=("$root/scripts/wine-run.sh" "$prefix")
alternate=("${pin[@]}" "$root/build/bench/bench/alternate")
wine_session "$prefix" "${pin[@]}"

# The working directory holds the example configuration, as the zip's
# folder does.
cp examples/configuration.xml "$work/"
cd "$work"
rounds=${BENCH_ROUNDS:-100}
pairs=${BENCH_PAIRS:-20}
echo "Linux, aes-selftest from the .deb against minimal_evp (target: time ratio at most 1.05, RSS difference at most 1024 KiB):"
"${alternate[@]}" "$rounds" "$pairs" "$program" -- "$minimal" "$pass_phrase"
echo "Linux, aes-selftest against openssl command lines (for scale):"
"${alternate[@]}" "$((rounds / 10 + 1))" "$pairs" "$program" -- /bin/sh "$root/bench/openssl_cli.sh" "$pass_phrase"

cd "$windows_folder"
echo "Windows under wine, aes-selftest.exe from the zip against minimal_cryptoapi.exe (target: as on Linux):"
"${alternate[@]}" "${BENCH_WINE_ROUNDS:-30}" "${BENCH_WINE_PAIRS:-4}" \
  "${wine_run[@]}" ./aes-selftest.exe -- "${wine_run[@]}" "$windows_minimal" "$pass_phrase"
