#!/usr/bin/env bash
# Builds the program and runs it once on the example configuration, in a
# scratch working directory so the checkout stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake --preset release >/dev/null
cmake --build --preset release -j"${JOBS:-$(nproc)}" >/dev/null
status=0
scripts/scratch-run.sh build/release/driver/aes-selftest || status=$?
# The prompt for Enter ends without a line break.
echo
exit "$status"
