#!/usr/bin/env bash
# Builds the browser version into build-web/ (nimbo.js, nimbo.wasm, nimbo.data) and copies
# the page shell beside it. Serve that folder and open index.html.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh web
export NODE_PATH=/usr/share/nodejs
bash tools/subset-fonts.sh build-web/fonts
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DNIMBO_TESTS=OFF -DNIMBO_WEB_FONTS="$PWD/build-web/fonts" >/dev/null
cmake --build build-web --target nimbo_web -j"$(nproc)"
cp web/index.html build-web/index.html
cp web/portal.html build-web/portal.html
