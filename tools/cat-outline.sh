#!/usr/bin/env bash
# The cat's outline table: two minutes of the bot's play at a desktop and a phone size, in
# English and Russian, at the full render scale and at the scale's floor for that size, the
# share of sampled frames of play in which the cat's outline stands at 3:1 or more against
# the pixels around it (see tools/cat_outline.cpp).
# Usage: cat-outline.sh BUILD_DIR [SECONDS] [EVERY]   (BUILD_DIR holds nimbo_cat_outline)
set -euo pipefail
bin=$1/nimbo_cat_outline
seconds=${2:-120}
every=${3:-10}
export SDL_VIDEODRIVER=offscreen
first=1
for lang in en ru; do
  for size in 1280x720 1080x1920; do
    flags=()
    [ "$size" = 1080x1920 ] && flags=(--mobile)
    # The floor of the adaptive scale at this size (the renderer's: about 300 x 533 pixels).
    floor=$(awk -v s="$size" 'BEGIN { split(s, a, "x"); f = sqrt(300 * 533 / (a[1] * a[2])); if (f < 0.25) f = 0.25; printf "%.2f", f }')
    for scale in 1 "$floor"; do
      out=$("$bin" --size "$size" --lang "$lang" --seconds "$seconds" --every "$every" --render-scale "$scale" "${flags[@]}")
      if [ "$first" = 1 ]; then
        sed -n 1p <<<"$out"
        first=0
      fi
      sed -n '2,$p' <<<"$out"
    done
  done
done
