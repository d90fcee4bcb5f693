#!/usr/bin/env bash
# Same answers from both backends: runs the Linux program (OpenSSL) and the
# Windows program (CryptoAPI, under wine) on the example configuration and
# on other pass phrases, and requires the same output from both, the key
# and ciphertext lines above all. Only the CR of the Windows console line
# ends is removed before comparing.
# Usage: scripts/compare-backends.sh [LINUX_PROGRAM WINDOWS_PROGRAM]
#   defaults: the programs of the linux and windows presets' builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux_program=${1:-$root/build/linux/driver/aes-selftest}
windows_program=${2:-$root/build/windows/driver/aes-selftest.exe}
prefix=${WINEPREFIX:-$root/build/windows/wineprefix}
for program in "$linux_program" "$windows_program"; do
  [ -f "$program" ] || { echo "not built: $program" >&2; exit 2; }
done

work=$(mktemp -d)
session_up=0
cleanup() {
  if [ "$session_up" -eq 1 ]; then
    "$root/scripts/wine-session.sh" stop "$prefix" || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
"$root/scripts/wine-session.sh" start "$prefix"
session_up=1

# Writes a configuration whose PassFraise attribute holds $2 as stored.
write_config() {
  printf '<?xml version="1.0" encoding="utf-8"?>\n<Documents>\n  <DataFormat>\n'
  printf '    <Encryption PassFraise="%s"/>\n' "$1"
  printf '  </DataFormat>\n</Documents>\n'
}

long=$(printf 'The quick brown fox jumps over the lazy dog. %.0s' $(seq 1 40))
names=(example empty blanks utf-8 references two-lines long)
mkdir -p "$work/config"
cp "$root/examples/configuration.xml" "$work/config/example"
write_config "" >"$work/config/empty"
write_config "  two  inner and outer blanks  " >"$work/config/blanks"
write_config $'Gr\xc3\xbc\xc3\x9fe \xe2\x80\x93 \xe3\x83\x91\xe3\x82\xb9 \xe2\x9c\x93' >"$work/config/utf-8"
write_config '&lt;&amp;&gt;&quot;&apos; &#233;&#x263A;' >"$work/config/references"
write_config $'first line\nsecond line' >"$work/config/two-lines"
write_config "$long" >"$work/config/long"

# run NAME PROGRAM... : output in $work/NAME.out, status in $work/NAME.status
run() {
  local name=$1
  shift
  local dir=$work/run-$name
  mkdir -p "$dir"
  cp "$work/config/${name%.*}" "$dir/configuration.xml"
  local status=0
  (cd "$dir" && "$@" </dev/null >"$work/$name.raw" 2>"$work/$name.err") || status=$?
  echo "$status" >"$work/$name.status"
}

failed=0
for name in "${names[@]}"; do
  run "$name.linux" "$linux_program"
  run "$name.windows" "$root/scripts/wine-run.sh" "$prefix" "$windows_program"
  cp "$work/$name.linux.raw" "$work/$name.linux.out"
  sed 's/\r$//' "$work/$name.windows.raw" >"$work/$name.windows.out"

  verdict=same
  if ! cmp -s "$work/$name.linux.out" "$work/$name.windows.out" ||
    ! cmp -s "$work/$name.linux.err" "$work/$name.windows.err" ||
    ! cmp -s "$work/$name.linux.status" "$work/$name.windows.status"; then
    verdict=DIFFERENT
  fi
  # Both must also have run the whole round trip.
  if [ "$(grep -c '^Key         : \|^Crypt data  : ' "$work/$name.linux.out")" -ne 4 ] ||
    ! grep -q '^\[Result\] OK$' "$work/$name.linux.out"; then
    verdict="$verdict, round trip incomplete"
  fi
  key=$(grep -m1 '^Key         : ' "$work/$name.linux.out" | cut -c15- || true)
  crypt=$(grep -m1 '^Crypt data  : ' "$work/$name.linux.out" | cut -c15- || true)
  printf '%-10s key %s| ciphertext %s| %s\n' "$name" "$key" "$crypt" "$verdict"
  if [ "$verdict" != same ]; then
    failed=1
    diff -u --label linux "$work/$name.linux.out" --label windows "$work/$name.windows.out" || true
    diff -u --label linux-stderr "$work/$name.linux.err" --label windows-stderr "$work/$name.windows.err" || true
    echo "exit status: linux $(cat "$work/$name.linux.status"), windows $(cat "$work/$name.windows.status")"
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "The backends disagree." >&2
  exit 1
fi
echo "Both backends give the same answers."
