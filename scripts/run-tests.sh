#!/usr/bin/env bash
# Builds and runs the whole test suite: the Linux build, then the Windows
# build under wine (its CTest fixture keeps one wine server up for the
# run), then many copies of each program started at once, then the
# comparison of both programs' answers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test windows
jobs=$(nproc)

echo "== Linux build (OpenSSL backend)"
cmake --preset linux
cmake --build --preset linux -j"$jobs"
ctest --preset linux -j"$jobs"

echo "== Windows build (CryptoAPI backend, mingw-w64, tests under wine)"
cmake --preset windows
cmake --build --preset windows -j"$jobs"
ctest --preset windows -j"$jobs"

echo "== Many copies started at once (first runs under wine, then Linux)"
scripts/concurrent-first-runs.sh windows
scripts/concurrent-first-runs.sh linux

echo "== Same answers from both backends"
scripts/compare-backends.sh
