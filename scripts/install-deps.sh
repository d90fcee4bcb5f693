#!/usr/bin/env bash
# Installs the Debian packages a build needs, and only those missing; as
# root directly, through sudo for another user. The clang tools are
# Debian's unversioned packages, so each release gets its own default.
# Usage: scripts/install-deps.sh GROUP...   (groups: run, test, windows, hardening, release)
set -euo pipefail

packages=()
for group in "$@"; do
  case "$group" in
    run) packages+=(g++ make cmake libboost-dev libssl-dev) ;;
    test) packages+=(g++ make cmake libboost-dev libssl-dev libgtest-dev libgmock-dev openssl valgrind) ;;
    windows) packages+=(cmake make g++-mingw-w64-x86-64-posix wine wine64 googletest libboost-dev) ;;
    hardening) packages+=(git clang libclang-rt-dev clang-format clang-tidy jq
                          libbenchmark-dev time openssl) ;;
    # The release: the Windows cross compiler (without wine); file and
    # dpkg-shlibdeps for CPack's DEB generator; lintian, mandoc and unzip
    # for the checks of the packages.
    release) packages+=(g++-mingw-w64-x86-64-posix file dpkg-dev binutils lintian mandoc unzip git devscripts debootstrap) ;;
    *) echo "unknown package group: $group" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
