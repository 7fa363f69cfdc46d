#!/usr/bin/env bash
# Builds the game and plays it in a window. Extra arguments go to nimbo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DNIMBO_TESTS=OFF >/dev/null
cmake --build build --target nimbo
exec ./build/nimbo "$@"
