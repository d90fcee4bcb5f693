#!/usr/bin/env bash
# Builds the release from this tree and leaves it in dist/: the Debian
# package, the Windows zip and their SHA-256 sums. Both builds start from a
# fresh CMake cache (presets release and windows-release); CPack packs them
# (packages deb and windows-zip).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run release
jobs=${JOBS:-$(nproc)}
version=$(sed -n 's/^project([^)]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="aes-selftest_${version}_amd64.deb"
zip="aes-selftest-${version}-windows-x86_64.zip"

echo "== Linux program and Debian package"
cmake --preset release --fresh >/dev/null
cmake --build --preset release -j"$jobs" >/dev/null
cpack --preset deb >/dev/null

echo "== Windows program and zip"
cmake --preset windows-release --fresh >/dev/null
cmake --build --preset windows-release -j"$jobs" >/dev/null
cpack --preset windows-zip >/dev/null

rm -rf dist
mkdir dist
cp "build/release/$deb" "build/windows-release/$zip" dist/
(cd dist && sha256sum "$deb" "$zip" >SHA256SUMS)
ls -l dist
