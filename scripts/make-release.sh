#!/usr/bin/env bash
# Builds the release from this tree and leaves it in dist/: the Debian
# package, the Windows zip and their SHA-256 sums: the workflow presets
# release and windows-release, each from a fresh CMake cache (configure,
# build, then CPack's packages deb and windows-zip). Needs the package
# groups run and release of scripts/install-deps.sh.
#
# The result is reproducible: SOURCE_DATE_EPOCH (default: the commit time
# of HEAD) is every archive member's time, and the time zone, locale and
# umask fixed here, so one commit gives the same bytes in any directory, at
# any time, from any environment.
#
# The release is built on Debian 12, the oldest supported release, so its
# package installs on Debian 12 and 13. On any other system the files get a
# suffix naming it (such as +deb13), so that they cannot be taken for it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.bash
jobs=${JOBS:-$(nproc)}

for tool in cmake cpack git x86_64-w64-mingw32-g++-posix dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null ||
    { echo "make-release: $tool is missing; run scripts/install-deps.sh run release" >&2; exit 1; }
done

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
# Zip members carry local time; sorting and messages follow the locale;
# CPack's own files and directories (the ar members of the package, its
# directories above the installed ones) take their modes from the umask.
export TZ=UTC LC_ALL=C.UTF-8
umask 022

release_id() {
  (. /etc/os-release && echo "${ID:-unknown}${VERSION_ID:+ }${VERSION_ID:-}")
}
suffix=""
read -r os_id os_version <<<"$(release_id)"
if [ "$os_id" = debian ] && [ "$os_version" = 12 ]; then
  echo "== Building on Debian 12: the package installs on Debian 12 and 13"
else
  case "$os_id" in
    debian) suffix="+deb${os_version}" ;;
    *) suffix="+${os_id}${os_version}" ;;
  esac
  echo "== Not Debian 12: the files are named with $suffix; the release proper is built on Debian 12"
fi

export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
echo "== Linux program and Debian package"
cmake --workflow --preset release --fresh >/dev/null
echo "== Windows program and zip"
cmake --workflow --preset windows-release --fresh >/dev/null

version=$(project_version build/release)
deb="aes-selftest_${version}_amd64"
zip="aes-selftest-${version}-windows-x86_64"
rm -rf dist
mkdir dist
cp "build/release/$deb.deb" "dist/$deb$suffix.deb"
cp "build/windows-release/$zip.zip" "dist/$zip$suffix.zip"
(cd dist && sha256sum "$deb$suffix.deb" "$zip$suffix.zip" >SHA256SUMS)
echo "== dist/ (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
ls -l dist
