#!/usr/bin/env bash
# Builds the release twice and checks that both builds agree byte for byte,
# then checks what a user gets: lintian and the man-page linter on the
# Debian package, its files, its Depends and its hardening, the program on
# the example configuration and with --version and --help, and the Windows
# zip unpacked and its program run under wine from its own folder.
#
# The two builds are fresh clones of HEAD in two directories, made one
# after the other under different umasks, time zones and locales; the
# first one's dist/ is checked and left in dist/.
#
# With --install the package is installed for real into minimal Debian 12
# and Debian 13 roots (debootstrap, from the archive apt uses here), run
# there and purged: needs root. Without it, apt-get only simulates the
# installation here and the program runs from the unpacked package.
# Needs the package groups run, windows and release of
# scripts/install-deps.sh. WINE_PREFIX (default build/windows/wineprefix)
# is the wine prefix to use.
set -euo pipefail
cd "$(dirname "$0")/.."
install=0
case "${1:-}" in
  --install) install=1 ;;
  "") ;;
  *) echo "usage: $0 [--install]" >&2; exit 2 ;;
esac
. scripts/common.bash
prefix=${WINE_PREFIX:-$root/build/windows/wineprefix}

fail() {
  echo "check-release: $*" >&2
  exit 1
}
for tool in git lintian mandoc hardening-check unzip zipinfo objdump wine; do
  command -v "$tool" >/dev/null || fail "$tool is missing; run scripts/install-deps.sh run windows release"
done
if [ "$install" -eq 1 ]; then
  [ "$(id -u)" -eq 0 ] || fail "--install needs root (debootstrap, chroot)"
  command -v debootstrap >/dev/null || fail "debootstrap is missing; run scripts/install-deps.sh release"
fi
git diff --quiet HEAD -- || echo "check-release: uncommitted changes are not part of the checked build (HEAD is)"

scratch_dir work

# The Debian archive apt uses on this machine (not its security archive).
debian_mirror() {
  {
    sed -n 's/^[[:space:]]*URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | tr ' ' '\n'
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' \
      /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
  } | grep -v -e '-security' -e '^$' | head -n 1 || true
}

# Minimal roots are made first, in the background, while the builds run.
declare -A bootstrap_pid=()
if [ "$install" -eq 1 ]; then
  mirror=$(debian_mirror)
  [ -n "$mirror" ] || fail "no Debian archive found in /etc/apt"
  echo "== Minimal Debian 12 and 13 roots from the archive apt uses here"
  for suite in bookworm trixie; do
    debootstrap --variant=minbase "$suite" "$work/roots/$suite" "$mirror" \
      >"$work/debootstrap-$suite.log" 2>&1 &
    bootstrap_pid[$suite]=$!
  done
fi

# build_release DIR UMASK TZ LOCALE: a fresh clone of HEAD in DIR, built
# there by make-release.sh under that umask, time zone and locale.
head=$(git rev-parse HEAD)
build_release() {
  local dir=$1
  git -c init.defaultBranch=release clone -q --no-checkout "$root" "$dir"
  git -C "$dir" checkout -q "$head"
  echo "== Release build in $dir (umask $2, TZ=$3, LC_ALL=$4)"
  (cd "$dir" && umask "$2" && TZ=$3 LC_ALL=$4 scripts/make-release.sh) >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; fail "make-release.sh failed in $dir"; }
  grep -- '^== ' "$work/build.log"
}
first=$work/first/aes-selftest
second=$work/second/elsewhere/release
build_release "$first" 022 UTC C.UTF-8
sleep 1
build_release "$second" 077 Pacific/Kiritimati C

# members FILE: one line per archive member (its metadata and SHA-256) in
# archive order, nested archives opened.
members() {
  local file=$1 member
  case "$file" in
    *.deb)
      ar tv "$file"
      for member in $(ar t "$file"); do
        echo "$member $(ar p "$file" "$member" | sha256sum | cut -d' ' -f1)"
        case "$member" in
          *.tar.*)
            ar p "$file" "$member" >"$work/member"
            tar -tv --full-time --numeric-owner -f "$work/member"
            tar -x -f "$work/member" --to-command='echo "$TAR_FILENAME $(sha256sum | cut -d" " -f1)"'
            ;;
        esac
      done
      ;;
    *.zip)
      zipinfo -1 "$file" | while IFS= read -r member; do
        zipinfo -v "$file" "$member" | sed -n '/^Central directory entry/,$p' | sed "s|^|$member: |"
        echo "$member: $(unzip -p "$file" "$member" | sha256sum | cut -d' ' -f1)"
      done
      ;;
    *) cat "$file" ;;
  esac
}

echo "== Both builds byte for byte"
(cd "$first/dist" && ls) >"$work/files-first"
(cd "$second/dist" && ls) >"$work/files-second"
diff -u "$work/files-first" "$work/files-second" || fail "the two builds made different files"
differs=0
while IFS= read -r name; do
  if ! cmp -s "$first/dist/$name" "$second/dist/$name"; then
    differs=1
    members "$first/dist/$name" >"$work/members-first"
    members "$second/dist/$name" >"$work/members-second"
    difference=$(diff "$work/members-first" "$work/members-second" | grep -m1 '^[<>]' || true)
    echo "check-release: $name differs; first differing member: ${difference:-none, only the archive headers}" >&2
  fi
done <"$work/files-first"
[ "$differs" -eq 0 ] || fail "the release is not reproducible"
echo "identical: $(tr '\n' ' ' <"$work/files-first")"

rm -rf dist
cp -r "$first/dist" dist
(cd dist && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match"
version=$(project_version "$first/build/release")
deb=$(ls "$root"/dist/aes-selftest_"$version"_amd64*.deb)
zip=$(ls "$root"/dist/aes-selftest-"$version"-windows-x86_64*.zip)
folder="aes-selftest-${version}-windows-x86_64"

# run_example DIR PROGRAM...: runs the program in DIR, which holds the
# example configuration, and requires a good verdict. For the zip's folder,
# where a double click starts the program (scripts/scratch-run.sh runs
# programs in a folder of its own).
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

# check_options FILE: the output of --version then --help, each followed
# by a line "status N", as a program printed them.
check_options() {
  tr -d '\r' <"$1" >"$1.lf"
  head -n 2 "$1.lf" | diff -u - <(printf 'aes-selftest %s\nstatus 0\n' "$version") ||
    fail "--version: not one line \"aes-selftest $version\" and status 0"
  grep -q '^Usage: aes-selftest ' "$1.lf" && grep -qx 'status 0' <(tail -n 1 "$1.lf") ||
    fail "--help: no usage or not status 0"
  ! grep -q 'HIT \[enter\] KEY' "$1.lf" || fail "--version or --help waited for Enter"
}
# options PROGRAM...: runs it with --version and with --help.
options() {
  local option status
  for option in --version --help; do
    status=0
    "$@" "$option" </dev/null || status=$?
    echo "status $status"
  done
}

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

echo "== Hardening"
# Its status counts stack clash and control flow too, which are not
# required (docs/release.md says why).
hardening-check "$work/root/usr/bin/aes-selftest" >"$work/hardening" || true
cat "$work/hardening"
for property in 'Position Independent Executable' 'Stack protected' 'Fortify Source functions' \
  'Read-only relocations' 'Immediate binding'; do
  grep -q "^ $property: yes" "$work/hardening" || fail "hardening-check: $property is not yes"
done

echo "== Installation"
if [ "$install" -eq 1 ]; then
  for suite in bookworm trixie; do
    wait "${bootstrap_pid[$suite]}" || { tail "$work/debootstrap-$suite.log"; fail "debootstrap $suite failed"; }
    target=$work/roots/$suite
    echo "-- $suite"
    mkdir -p "$target/opt/check/scripts"
    cp "$deb" "$target/opt/check/"
    cp scripts/scratch-run.sh scripts/common.bash "$target/opt/check/scripts/"
    in_root() { chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 "$@"; }
    in_root find / -xdev \( -path /proc -o -path /sys -o -path /opt/check \) -prune -o -print |
      sort >"$work/before-$suite"
    in_root apt-get update -qq >/dev/null
    DEBIAN_FRONTEND=noninteractive in_root apt-get install -y -qq --no-install-recommends \
      "/opt/check/$(basename "$deb")" >"$work/apt.log" 2>&1 ||
      { cat "$work/apt.log"; fail "the package does not install on $suite"; }
    in_root /opt/check/scripts/scratch-run.sh --expect-ok \
      --config /usr/share/doc/aes-selftest/examples/configuration.xml aes-selftest && echo ||
      fail "the installed program on $suite gave no good verdict"
    options in_root aes-selftest >"$work/options-$suite" 2>&1
    check_options "$work/options-$suite"
    in_root apt-get purge -y -qq aes-selftest >/dev/null 2>&1
    # What the package installed is gone (the libraries it pulled stay).
    dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\.||; s|/$||' | grep -v '^$' |
      while IFS= read -r path; do
        if [ -e "$target$path" ] && ! grep -qx -- "$path" "$work/before-$suite"; then
          fail "$path is left on $suite after the purge"
        fi
      done
    echo "installed, ran, purged on $suite"
  done
else
  apt-get install --simulate -qq "$deb" >/dev/null || fail "apt-get cannot install the package"
  scripts/scratch-run.sh --expect-ok --config "$work/root/usr/share/doc/aes-selftest/examples/configuration.xml" \
    "$work/root/usr/bin/aes-selftest" && echo || fail "the unpacked program gave no good verdict"
  options "$work/root/usr/bin/aes-selftest" >"$work/options-linux" 2>&1
  check_options "$work/options-linux"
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
exe=$work/zip/$folder/aes-selftest.exe
strings -el "$exe" >"$work/exe-strings"
grep -A1 -x ProductVersion "$work/exe-strings" | grep -qx "$version" ||
  fail "the program carries no product version $version"
# ASLR with 64-bit entropy and DEP; the stack protector's runtime is linked
# in, so the program imports no DLL beyond the system's.
objdump -p "$exe" >"$work/exe-headers"
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
  grep -qw "$flag" "$work/exe-headers" || fail "the Windows program lacks $flag"
done
awk '$1 == "DLL" && $2 == "Name:" {print $3}' "$work/exe-headers" | sort | diff -u - <(printf '%s\n' ADVAPI32.dll KERNEL32.dll msvcrt.dll) ||
  fail "the Windows program imports other DLLs"
wine_session "$prefix"
run_example "$work/zip/$folder" "$root/scripts/wine-run.sh" "$prefix" ./aes-selftest.exe
options "$root/scripts/wine-run.sh" "$prefix" "$exe" >"$work/options-wine" 2>&1
check_options "$work/options-wine"

echo "release checks passed"
