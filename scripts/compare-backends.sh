#!/usr/bin/env bash
# Same answers from both backends: runs the Linux program (OpenSSL) and the
# Windows program (CryptoAPI, under wine in WINEPREFIX) through
# scratch-run.sh on the example configuration and on other pass phrases,
# and requires the same output (CRs removed) and exit status from both, the
# key and ciphertext lines above all. The Windows build's CTest runs it
# inside its wine session; a missing Linux program skips it (status 77).
# Usage: scripts/compare-backends.sh LINUX_PROGRAM WINDOWS_PROGRAM WINEPREFIX
set -euo pipefail
source "$(dirname "$0")/common.bash"
if [ $# -ne 3 ]; then
  echo "usage: $0 LINUX_PROGRAM WINDOWS_PROGRAM WINEPREFIX" >&2
  exit 2
fi
# Absolute paths: the runs start in scratch directories.
linux_program=$(realpath -m "$1")
windows_program=$(realpath -m "$2")
prefix=$(realpath -m "$3")
if [ ! -f "$linux_program" ]; then
  echo "skipped: no Linux program at $linux_program (build the linux preset first)" >&2
  exit 77
fi
[ -f "$windows_program" ] || { echo "not built: $windows_program" >&2; exit 2; }
scratch_dir work

# Writes a configuration whose PassFraise attribute holds $1 as stored.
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

# run NAME PLATFORM PROGRAM...: output in $work/NAME.PLATFORM.out, status
# in $work/NAME.PLATFORM.status
run() {
  local name=$1 platform=$2
  shift 2
  local status=0
  "$root/scripts/scratch-run.sh" --config "$work/config/$name" "$@" \
    >"$work/$name.$platform.out" || status=$?
  echo "$status" >"$work/$name.$platform.status"
}

failed=0
for name in "${names[@]}"; do
  run "$name" linux "$linux_program"
  run "$name" windows "$root/scripts/wine-run.sh" "$prefix" "$windows_program"

  verdict=same
  if ! cmp -s "$work/$name.linux.out" "$work/$name.windows.out" ||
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
    echo "exit status: linux $(cat "$work/$name.linux.status"), windows $(cat "$work/$name.windows.status")"
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "The backends disagree." >&2
  exit 1
fi
echo "Both backends give the same answers."
