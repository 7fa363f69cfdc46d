#!/usr/bin/env bash
# The crash as a player sees it, rendered offscreen: the scripted tutorial run ends on its last
# BUG; a frame just before the hit, the first frames after it (red flash and vignette over the
# edges, sparks) and the dying swing of the camera. The flash is measured on a strip at the
# screen's left edge, where the vignette is strongest and the street is dark.
set -euo pipefail
nimbo=$1
src=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen
{
  grep -v '^#' "$src/tests/scripts/data/runner_tutorial.txt"
  echo "880 shot $dir/before.png"
  echo "897 shot $dir/flash.png"
  echo "935 shot $dir/dying.png"
} | sort -n -s -k1,1 >"$dir/script.txt"
"$nimbo" --screenshot "$dir/end.png" --size 640x360 --frames 960 --data-dir "$dir/save" --input "$dir/script.txt" >/dev/null
red() { convert "$1" -crop 40x200+0+80 -resize 1x1\! -format '%[fx:r]' info:; }
blue() { convert "$1" -crop 40x200+0+80 -resize 1x1\! -format '%[fx:b]' info:; }
before=$(red "$dir/before.png")
flash=$(red "$dir/flash.png")
dying=$(red "$dir/dying.png")
echo "left edge red: before $before, flash $flash, dying $dying; blue in the flash $(blue "$dir/flash.png")"
awk -v b="$before" -v f="$flash" -v d="$dying" 'BEGIN { exit !(f > b + 0.25 && d < f - 0.2) }'
# The camera swings toward the game-over pose: the picture changes well beyond the cat.
diff_px=$(compare -metric AE -fuzz 10% "$dir/before.png" "$dir/dying.png" null: 2>&1 || true)
[ "${diff_px%%.*}" -gt 20000 ] || { echo "the view hardly moved ($diff_px pixels differ)"; exit 1; }
echo ok
