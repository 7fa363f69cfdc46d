#!/usr/bin/env bash
# Builds the Debian package of the desktop game with CPack: a release build installed under
# /usr, its dependencies declared (the libraries it links, found by dpkg-shlibdeps, plus the
# EGL, GLES driver and font packages it opens at run time). Prints the package's details and
# its file list. Usage: tools/package-deb.sh [BUILD_DIR]   (default build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh build
build=${1:-build-deb}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNIMBO_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/nimbo_*.deb | head -1)
echo "package: $deb ($(du -k "$deb" | cut -f1) KB)"
dpkg-deb --field "$deb" Package Version Architecture Installed-Size Depends
echo "files (bytes, path):"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $3, $6}'
