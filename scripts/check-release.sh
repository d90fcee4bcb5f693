#!/usr/bin/env bash
# Builds the release (scripts/make-release.sh) and checks what a user gets:
# lintian and the man-page linter on the Debian package, its files and its
# Depends, the installed program on the example configuration, and the
# Windows zip unpacked and its program run under wine from its own folder.
#
# With --install the package is installed for real with apt-get (it pulls
# its libraries itself) and purged afterwards: for a throwaway machine such
# as CI's, as root. Without it, apt-get only simulates the installation and
# the program runs from the unpacked package.
# WINE_PREFIX (default build/windows/wineprefix) is the wine prefix to use.
set -euo pipefail
cd "$(dirname "$0")/.."
install=0
case "${1:-}" in
  --install) install=1 ;;
  "") ;;
  *) echo "usage: $0 [--install]" >&2; exit 2 ;;
esac
scripts/install-deps.sh run windows release
root=$PWD
version=$(sed -n 's/^project([^)]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$root/dist/aes-selftest_${version}_amd64.deb"
zip="$root/dist/aes-selftest-${version}-windows-x86_64.zip"
folder="aes-selftest-${version}-windows-x86_64"
prefix=${WINE_PREFIX:-$root/build/windows/wineprefix}

work=$(mktemp -d)
installed=0
wine_up=0
cleanup() {
  if [ "$wine_up" -eq 1 ]; then "$root/scripts/wine-session.sh" stop "$prefix" || true; fi
  if [ "$installed" -eq 1 ]; then apt-get -o DPkg::Lock::Timeout=600 purge -y -qq aes-selftest >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "check-release: $*" >&2
  exit 1
}

# run_example DIR PROGRAM...: runs the program in DIR, which holds the
# example configuration, and requires a good verdict.
run_example() {
  local dir=$1 status=0
  shift
  (cd "$dir" && "$@" </dev/null >"$work/out" 2>&1) || status=$?
  tr -d '\r' <"$work/out" >"$work/out.lf"
  cat "$work/out.lf"
  echo
  if [ "$status" -ne 0 ] || ! grep -qx '\[Result\] OK' "$work/out.lf"; then
    fail "$* in $dir: exit status $status, no \"[Result] OK\""
  fi
}

scripts/make-release.sh
(cd dist && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match"

echo "== lintian"
lintian --fail-on error --display-info --pedantic "$deb" || fail "lintian reports errors"

echo "== Package contents"
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -c "$deb" | awk '{print $NF}' | grep -v '/$' | sort >"$work/files"
sort >"$work/expected" <<'LIST'
./usr/bin/aes-selftest
./usr/share/doc/aes-selftest/README.md
./usr/share/doc/aes-selftest/changelog.gz
./usr/share/doc/aes-selftest/copyright
./usr/share/doc/aes-selftest/examples/configuration.xml
./usr/share/man/man1/aes-selftest.1.gz
LIST
diff -u "$work/expected" "$work/files" || fail "unexpected files in the package"
cmp examples/configuration.xml "$work/root/usr/share/doc/aes-selftest/examples/configuration.xml" ||
  fail "the packaged example differs from examples/configuration.xml"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$work/root/usr/share/doc/aes-selftest/copyright" || fail "copyright is not machine-readable"

echo "== Man page"
zcat "$work/root/usr/share/man/man1/aes-selftest.1.gz" >"$work/aes-selftest.1"
mandoc -T lint -W warning "$work/aes-selftest.1" || fail "the man page has warnings"
# Every error line the program prints is described there.
mandoc -T ascii "$work/aes-selftest.1" | col -bx | tr -s ' \n' '  ' >"$work/man.txt"
grep -rhoE '"(\[ERROR\][^"]*|Crypt[A-Za-z]+ error)"' cipher driver config | tr -d '"' | sort -u |
  grep -v -e '\\$' | while IFS= read -r line; do
    grep -qF -- "$line" "$work/man.txt" || fail "the man page lacks the line: $line"
  done

echo "== Depends"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Each library the program loads comes from a package that Depends names.
objdump -p "$work/root/usr/bin/aes-selftest" | awk '$1 == "NEEDED" {print $2}' |
  while IFS= read -r library; do
    package=$(dpkg-query -S "*/$library" | sed -n '1s/:.*//p')
    [ -n "$package" ] || fail "no package holds $library"
    grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package (for $library)"
  done

echo "== Installation"
if [ "$install" -eq 1 ]; then
  ! dpkg-query -W -f='${Status}' aes-selftest 2>/dev/null | grep -q 'install ok installed' ||
    fail "aes-selftest is installed already; not touching it"
  installed=1
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$deb" >/dev/null
  if command -v man >/dev/null; then
    [ "$(man -w aes-selftest)" = /usr/share/man/man1/aes-selftest.1.gz ] || fail "man cannot find the page"
  fi
  mkdir "$work/run-installed"
  cp /usr/share/doc/aes-selftest/examples/configuration.xml "$work/run-installed/"
  run_example "$work/run-installed" aes-selftest
else
  apt-get install --simulate -qq "$deb" >/dev/null || fail "apt-get cannot install the package"
  mkdir "$work/run-unpacked"
  cp "$work/root/usr/share/doc/aes-selftest/examples/configuration.xml" "$work/run-unpacked/"
  run_example "$work/run-unpacked" "$work/root/usr/bin/aes-selftest"
fi

echo "== Windows zip"
unzip -q "$zip" -d "$work/zip"
(cd "$work/zip" && find . -type f | sort) >"$work/zip-files"
diff -u - "$work/zip-files" <<LIST || fail "unexpected files in the zip"
./$folder/CHANGELOG.txt
./$folder/LICENSE.txt
./$folder/README.txt
./$folder/THIRD-PARTY-NOTICES.txt
./$folder/aes-selftest.exe
./$folder/configuration.xml
LIST
for text in "$work/zip/$folder"/*.txt; do
  ! grep -q $'[^\r]$\|^$' "$text" || fail "$(basename "$text") has lines without CR LF"
done
strings -el "$work/zip/$folder/aes-selftest.exe" >"$work/exe-strings"
grep -A1 -x ProductVersion "$work/exe-strings" | grep -qx "$version" ||
  fail "the program carries no product version $version"
scripts/wine-session.sh start "$prefix"
wine_up=1
run_example "$work/zip/$folder" "$root/scripts/wine-run.sh" "$prefix" ./aes-selftest.exe

echo "release checks passed"
