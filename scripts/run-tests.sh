#!/usr/bin/env bash
# Installs what the tests need, then runs the linux and windows workflows
# (configure, build, every test: the program-level ones included, the
# Windows ones under wine). The windows workflow compares its program with
# the linux one, so linux runs first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test windows
# Workflows take no -j: both cmake --build and ctest read these (JOBS
# sets both; default: every core).
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-${JOBS:-$(nproc)}}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-${JOBS:-$(nproc)}}
cmake --workflow --preset linux
cmake --workflow --preset windows
