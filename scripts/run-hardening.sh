#!/usr/bin/env bash
# The hardening checks, in order: static checks, the whole suite under
# AddressSanitizer and UBSan, then the fuzzers for a bounded time
# (FUZZ_SECONDS per target, 80 by default). Last it builds the benchmarks
# (and the Windows yardstick) so they keep compiling; it does not run them.
# The program's valgrind run is a test of the linux workflow (label
# memcheck), so it is not repeated here.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

echo "== Static checks"
scripts/check-static.sh

echo "== Test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

echo "== Fuzzing"
FUZZ_SECONDS=${FUZZ_SECONDS:-80} scripts/run-fuzzers.sh

echo "== Benchmarks build (not run)"
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$jobs" >/dev/null
cmake --preset windows-bench >/dev/null
cmake --build --preset windows-bench -j"$jobs" --target minimal_cryptoapi >/dev/null
echo "hardening checks passed"
