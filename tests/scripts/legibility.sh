#!/bin/bash
# A short run of the legibility tool: twenty seconds of the bot's play at the desktop size,
# every HUD text must read (3:1 against the pixels around its glyphs) in nine frames of ten at
# least; the full two-minute table is tools/legibility.sh.
# Usage: legibility.sh NIMBO SOURCE_DIR
set -u
tool="$(dirname "$1")/nimbo_legibility"
[ -x "$tool" ] || { echo "legibility: no $tool"; exit 1; }
export SDL_VIDEODRIVER=offscreen
out=$("$tool" --size 1280x720 --lang en --seconds 20 --every 30 --min-share 90)
rc=$?
echo "$out"
[ $rc -eq 0 ] || { echo "legibility: FAIL: a text read in fewer than 90 % of its frames"; exit 1; }
for style in score hud corner; do
  grep -q "^\"[^\"]*\" *$style " <<<"$out" || { echo "legibility: FAIL: no $style text measured"; exit 1; }
done
echo "legibility: ok"
