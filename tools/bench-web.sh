#!/usr/bin/env bash
# Frame rates of the browser build in headless Chromium, before and after side by side in one
# run: 1280x720 at ratio 1 and 2, and a 390x844 phone at ratio 3; frame rate in the menu and in
# a run, and the render scale each settled on (and the after build again with density=auto in
# its address: the buffer's density adaptive too). A figure, not a test.
#   tools/bench-web.sh [BEFORE_DIR [AFTER_DIR]]   (AFTER_DIR defaults to build-web)
set -euo pipefail
cd "$(dirname "$0")/.."
after=${2:-build-web}
[ -f "$after/nimbo.js" ] || bash tools/web-build.sh
(cd web && [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --loglevel=error)
args=()
[ -n "${1:-}" ] && args+=("before=$(realpath "$1")")
# The build as players get it (the drawing buffer's density adaptive too), and held at the
# device's density.
args+=("after=$(realpath "$after")")
args+=("after-device=$(realpath "$after")?density=device")
cd web && exec node bench/fps.mjs "${args[@]}"
