#!/usr/bin/env bash
# Runs a Linux build of aes-selftest under valgrind memcheck on every path
# of a run (no file, malformed, too deeply nested or too large file, no pass-phrase attribute,
# empty pass phrase, the example configuration), each with standard input at end of
# file and with one line typed. Fails on any memory error or any definite or
# indirect leak (OpenSSL's still-reachable memory is fine), and on an exit
# status other than the path's own. Each run's directory is made here, not
# by scratch-run.sh: some paths need no configuration or typed input.
# Usage: scripts/memcheck-program.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/common.bash"
if [ $# -ne 1 ]; then
  echo "usage: $0 PROGRAM" >&2
  exit 2
fi
program=$(realpath "$1")
command -v valgrind >/dev/null || {
  echo "valgrind is not installed (scripts/install-deps.sh test)" >&2
  exit 2
}

scratch_dir work
readonly memcheck_status=99

# check NAME EXPECTED_STATUS [CONFIGURATION_TEXT | @FILE]
# Without a configuration the working directory has no configuration.xml.
failures=0
check() {
  local name=$1 expected=$2 dir
  for input in none line; do
    dir="$work/$name-$input"
    mkdir -p "$dir"
    if [ $# -ge 3 ]; then
      case "$3" in
        @*) cp "${3#@}" "$dir/configuration.xml" ;;
        *) printf '%s' "$3" >"$dir/configuration.xml" ;;
      esac
    fi
    local status=0
    if [ "$input" = none ]; then
      (cd "$dir" && valgrind -q --error-exitcode=$memcheck_status --leak-check=full \
        --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
        --track-origins=yes "$program" </dev/null >"$dir/out.txt" 2>"$dir/err.txt") || status=$?
    else
      (cd "$dir" && printf 'typed before enter\n' | valgrind -q --error-exitcode=$memcheck_status \
        --leak-check=full --errors-for-leak-kinds=definite,indirect \
        --show-leak-kinds=definite,indirect --track-origins=yes "$program" \
        >"$dir/out.txt" 2>"$dir/err.txt") || status=$?
    fi
    if [ "$status" -eq "$expected" ]; then
      echo "ok   $name, stdin $input (exit $status)"
    else
      echo "FAIL $name, stdin $input: exit $status, expected $expected"
      cat "$dir/err.txt"
      failures=$((failures + 1))
    fi
  done
}

check missing-file 1
check malformed-file 1 '<Documents><DataFormat><Encryption PassFraise="x"/>'
check deeply-nested 1 "$(printf '<a>%.0s' $(seq 30000))"
check nested-behind-declaration 1 "<!x [>$(printf '<a>%.0s' $(seq 30000))"
head -c 1048577 /dev/zero | tr '\0' ' ' >"$work/too-large.xml"
check too-large 1 "@$work/too-large.xml"
check missing-attribute 1 '<Documents><DataFormat><Encryption/></DataFormat></Documents>'
check empty-pass-phrase 0 '<Documents><DataFormat><Encryption PassFraise=""/></DataFormat></Documents>'
check good-run 0 "@$root/examples/configuration.xml"

if [ "$failures" -ne 0 ]; then
  echo "memcheck: $failures run(s) failed" >&2
  exit 1
fi
echo "memcheck: every run clean"
