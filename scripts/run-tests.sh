#!/usr/bin/env bash
# Builds and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)

echo "== Linux build (OpenSSL backend)"
cmake --preset linux
cmake --build --preset linux -j"$jobs"
ctest --preset linux -j"$jobs"
