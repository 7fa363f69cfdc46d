#!/usr/bin/env bash
# Builds everything and runs every test: unit tests, headless runs, screenshots, and the
# browser build driven in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh web
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBO_TESTS=ON >/dev/null
cmake --build build-test
(cd build-test && ctest --output-on-failure -j"$(nproc)")
bash tools/web-package.sh  # builds the page too, and the upload package its tests unpack
(cd web && npm ci --no-audit --no-fund --loglevel=error && node --test test/)
