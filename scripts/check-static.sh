#!/usr/bin/env bash
# Static checks: the formatting of every tracked C and C++ source, then the
# tidy preset: the linux build's sources, tests and benchmarks compiled with
# clang (warnings are errors) and each put through clang-tidy (see
# .clang-tidy, whose findings are errors). Any finding fails the script.
# The tools are the system's clang, clang-format and clang-tidy
# (scripts/install-deps.sh hardening).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

echo "== clang-format"
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run --Werror

echo "== clang-tidy (tidy preset)"
cmake --preset tidy >/dev/null
# Only the diagnostics are shown, without clang-tidy's counts of the
# warnings it left out.
status=0
cmake --build --preset tidy -j"$jobs" 2>&1 >/dev/null |
  { grep -v -E '^[0-9]+ warnings? generated\.$' >&2 || true; } || status=$?
if [ "$status" -ne 0 ]; then
  echo "clang-tidy or clang found problems" >&2
  exit 1
fi
echo "static checks passed"
