#!/usr/bin/env bash
# Builds the program and runs it once on the example configuration, in a
# scratch working directory so the checkout stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/configuration.xml "$work/"
root=$PWD
cd "$work"
status=0
"$root/build/release/driver/aes-selftest" || status=$?
echo
exit "$status"
