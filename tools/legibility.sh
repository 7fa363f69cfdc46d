#!/usr/bin/env bash
# The legibility table: two minutes of the bot's play at a desktop and a phone size, in
# English and Russian, every text's share of sampled frames at 3:1 contrast or more against
# the pixels around its glyphs (see tools/legibility.cpp).
# Usage: legibility.sh BUILD_DIR [SECONDS] [EVERY]   (BUILD_DIR holds nimbo_legibility)
set -euo pipefail
bin=$1/nimbo_legibility
seconds=${2:-120}
every=${3:-6}
export SDL_VIDEODRIVER=offscreen
first=1
for lang in en ru; do
  for size in 1280x720 1080x1920; do
    flags=()
    [ "$size" = 1080x1920 ] && flags=(--mobile)
    out=$("$bin" --size "$size" --lang "$lang" --seconds "$seconds" --every "$every" "${flags[@]}")
    if [ "$first" = 1 ]; then
      sed -n 2p <<<"$out"
      first=0
    fi
    sed -n '1p' <<<"$out" >&2
    sed -n '3,$p' <<<"$out"
  done
done
