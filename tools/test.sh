#!/usr/bin/env bash
# Builds everything and runs every test: unit tests, headless runs, screenshots, and the
# browser build driven in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh web
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBO_TESTS=ON >/dev/null
cmake --build build-test
(cd build-test && ctest --output-on-failure -j"$(nproc)")

# ---- Sanitizer gate ------------------------------------------------------------------------
# The unit tests and a headless autoplay session built with ASan and UBSan (clang, any finding
# aborts; the allocation tests replace the allocator and stay out), then the seed corpus
# replayed through every fuzz target and a short run of each. The GL tests leak inside the
# Mesa driver, which is not ours to mend, so they run with the leak check off.
bash tools/fuzz.sh --replay
cmake --build build-asan
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j"$(nproc)" -E '^(script\.|Render)')
(cd build-asan && ASAN_OPTIONS=abort_on_error=1:detect_leaks=0 ctest --output-on-failure -j"$(nproc)" -R '^Render')
asan_save=$(mktemp -d)
build-asan/nimbo --headless --autoplay --frames 36000 --seed 7 --data-dir "$asan_save" >/dev/null
rm -rf "$asan_save"
unset ASAN_OPTIONS UBSAN_OPTIONS
bash tools/fuzz.sh 5
# --------------------------------------------------------------------------------------------
bash tools/web-package.sh  # builds the page too, and the upload package its tests unpack
(cd web && npm ci --no-audit --no-fund --loglevel=error && node --test test/)
