#!/usr/bin/env bash
# Static checks: the formatting of every tracked C and C++ source, then
# clang-tidy (see .clang-tidy) over the sources of the linux build and the
# benchmarks. Any finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test hardening
jobs=$(nproc)

echo "== clang-format"
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format-14 --dry-run --Werror

echo "== clang-tidy"
cmake --preset linux >/dev/null
cmake --preset bench >/dev/null
root=$PWD
# tidy BUILD_DIR REGEX: our translation units in that build whose path
# matches, once each even when several targets share one.
tidy() {
  jq -r '.[].file' "$1/compile_commands.json" | grep -E "^$root/$2" | sort -u | tr '\n' '\0' |
    xargs -0 -r -P"$jobs" -n1 clang-tidy-14 --quiet -p "$1" 2>&1 |
    grep -v -E '^[0-9]+ warnings? generated\.$'
  local statuses=("${PIPESTATUS[@]}")
  [ "${statuses[1]}" -eq 0 ] && [ "${statuses[4]}" -eq 0 ]
}
status=0
tidy build/linux '(cipher|config|driver|fuzz|tests|wipe)/' || status=1
tidy build/bench 'bench/' || status=1
if [ "$status" -ne 0 ]; then
  echo "clang-tidy found problems" >&2
  exit 1
fi
echo "static checks passed"
