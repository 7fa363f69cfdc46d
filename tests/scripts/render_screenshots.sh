#!/usr/bin/env bash
# Screenshots as a player sees the game, rendered offscreen with no display server: the menu
# and a run 3 s in, in landscape and portrait, and a shot asked for by an input script. Each
# PNG must have the asked size and show a picture (not one flat colour).
set -euo pipefail
nimbo=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
unset DISPLAY WAYLAND_DISPLAY

check() {  # FILE W H
  [ -s "$1" ] || { echo "missing $1"; exit 1; }
  [ "$(identify -format '%wx%h' "$1")" = "$2x$3" ] || { echo "$1: $(identify -format '%wx%h' "$1"), want $2x$3"; exit 1; }
  sd=$(identify -format '%[fx:standard_deviation]' "$1")
  awk -v s="$sd" 'BEGIN {exit !(s > 0.03)}' || { echo "$1 looks flat (sd $sd)"; exit 1; }
}

printf '0 game play\n150 shot %s/shot.png\n' "$dir" > "$dir/run.txt"
for size in 1280x720 1080x1920; do
  w=${size%x*}; h=${size#*x}
  "$nimbo" --screenshot "$dir/menu_$size.png" --size "$size" --frames 60 --data-dir "$dir/data" >/dev/null
  check "$dir/menu_$size.png" "$w" "$h"
  "$nimbo" --screenshot "$dir/run_$size.png" --size "$size" --frames 180 --input "$dir/run.txt" --data-dir "$dir/data" >/dev/null
  check "$dir/run_$size.png" "$w" "$h"
  check "$dir/shot.png" "$w" "$h"
  rm "$dir/shot.png"
done

# The menu and the run differ: the camera moved from the cat's face to behind it.
diff_px=$(compare -metric AE -fuzz 10% "$dir/menu_1280x720.png" "$dir/run_1280x720.png" null: 2>&1 || true)
[ "${diff_px%%.*}" -gt 100000 ] || { echo "menu and run look alike ($diff_px pixels differ)"; exit 1; }

# An unwritable target fails with a message, not a crash.
if "$nimbo" --screenshot "$dir/no/such/dir/x.png" --frames 1 --data-dir "$dir/data" >/dev/null 2>"$dir/err"; then
  echo "writing into a missing folder should fail"; exit 1
fi
grep -q "cannot write" "$dir/err"
echo "render_screenshots: ok"
