#!/bin/sh
# Runs the program once on the example configuration, in a scratch working
# directory with standard input at end of file, and requires exactly the
# known output, nothing on standard error and exit status 0.
# Usage: example_run_test.sh crlf|lf CONFIGURATION.xml PROGRAM [ARG...]
#   crlf: the program writes Windows console line ends; PROGRAM may be a
#   runner such as wine-run.sh followed by its arguments and the .exe.
set -eu
if [ $# -lt 3 ]; then
  echo "usage: $0 crlf|lf CONFIGURATION.xml PROGRAM [ARG...]" >&2
  exit 2
fi
# The _ keeps command substitution from eating the newline.
case "$1" in
  crlf) eol=$(printf '\r\n_') ;;
  lf) eol=$(printf '\n_') ;;
  *) echo "line end must be crlf or lf" >&2; exit 2 ;;
esac
eol=${eol%_}
config=$2
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$config" "$work/configuration.xml"

key="c4 cb be 9d bf d8 8c 2e db 3f e1 f4 d9 a7 d4 9a "
crypt="ad 8d 04 78 2f 03 a1 ef 0b a3 d2 40 e8 64 17 74 "
{
  printf '%s%s' 'Pass fraise : "correct horse battery staple"' "$eol"
  printf '%s' "$eol"
  printf '%s%s' '[Encrypt]' "$eol"
  printf '%s%s' "Key         : $key" "$eol"
  printf '%s%s' 'Raw data    : 00 01 02 03 ' "$eol"
  printf '%s%s' "Crypt data  : $crypt" "$eol"
  printf '%s' "$eol"
  printf '%s%s' '[Decrypt]' "$eol"
  printf '%s%s' "Key         : $key" "$eol"
  printf '%s%s' "Crypt data  : $crypt" "$eol"
  printf '%s%s' 'Raw data    : 00 01 02 03 ' "$eol"
  printf '%s' "$eol"
  printf '%s%s' '[Result] OK' "$eol"
  printf '%s' 'HIT [enter] KEY !! '
} >"$work/expected"

status=0
(cd "$work" && "$@" </dev/null >"$work/stdout" 2>"$work/stderr") || status=$?

failed=0
if ! cmp -s "$work/expected" "$work/stdout"; then
  echo "standard output differs; expected, then actual:"
  od -c "$work/expected"
  od -c "$work/stdout"
  failed=1
fi
if [ -s "$work/stderr" ]; then
  echo "unexpected standard error:"
  cat "$work/stderr"
  failed=1
fi
if [ "$status" -ne 0 ]; then
  echo "exit status $status, expected 0"
  failed=1
fi
exit "$failed"
