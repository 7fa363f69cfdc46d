#!/usr/bin/env bash
# The game in a real window under Xvfb: it opens, a key press sent by xdotool reaches the
# keyboard device (the backend logs what it fed with NIMBO_LOG_INPUT=1), a screenshot of the
# running window shows the street, and a `shot` of an input script works in the window too.
# Then --autoplay in the window: the bot leaves the menu by itself and plays, so a shot of
# the menu and two of the run a few seconds apart all differ, and the display shows the run.
set -euo pipefail
nimbo=$1
. "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
need_xvfb render_window
dir=$(mktemp -d)
xpid=""; gpid=""
cleanup() {
  [ -n "$gpid" ] && kill "$gpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

start_xvfb "$dir" 1280x720 || { echo "Xvfb did not start"; exit 1; }

printf '0 game play\n240 shot %s/window_shot.png\n' "$dir" > "$dir/script.txt"
NIMBO_LOG_INPUT=1 SDL_AUDIODRIVER=dummy "$nimbo" --size 1280x720 --frames 900 --input "$dir/script.txt" \
  --data-dir "$dir/data" >"$dir/out" 2>"$dir/err" &
gpid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Nimbo$' | head -1)
[ -n "$wid" ] || { echo "no window"; cat "$dir/err"; exit 1; }
xdotool windowfocus --sync "$wid"
sleep 1
xdotool key --window "$wid" a
sleep 0.3
xdotool keydown --window "$wid" space; sleep 0.1; xdotool keyup --window "$wid" space
for _ in $(seq 50); do grep -q "input key up Space" "$dir/err" && break; sleep 0.1; done
grep -q "nimbo: input key down A (pressed yes)" "$dir/err" || { echo "A never reached the keyboard"; cat "$dir/err"; exit 1; }
grep -q "nimbo: input key down Space (pressed yes)" "$dir/err" || { echo "Space never reached the keyboard"; cat "$dir/err"; exit 1; }

# The running window, as the display shows it.
for _ in $(seq 400); do [ -s "$dir/window_shot.png" ] && break; sleep 0.1; done
import -window root "$dir/root.png"
sd=$(identify -format '%[fx:standard_deviation]' "$dir/root.png")
awk -v s="$sd" 'BEGIN {exit !(s > 0.03)}' || { echo "the window shows nothing (sd $sd)"; exit 1; }
[ "$(identify -format '%wx%h' "$dir/window_shot.png")" = 1280x720 ] || { echo "no shot from the window's script"; exit 1; }
if [ -n "${NIMBO_KEEP_SHOTS:-}" ]; then cp "$dir/root.png" "$dir/window_shot.png" "$NIMBO_KEEP_SHOTS/"; fi
kill "$gpid" 2>/dev/null || true
wait "$gpid" 2>/dev/null || true
gpid=""

# --autoplay plays in the window. No script event starts the run: the bot presses play.
printf '10 shot %s/auto_menu.png\n300 shot %s/auto_a.png\n420 shot %s/auto_b.png\n' "$dir" "$dir" "$dir" > "$dir/auto.txt"
SDL_AUDIODRIVER=dummy "$nimbo" --autoplay --size 1280x720 --frames 1200 --input "$dir/auto.txt" \
  --data-dir "$dir/data_auto" >"$dir/auto_out" 2>"$dir/auto_err" &
gpid=$!
timeout 20 xdotool search --sync --onlyvisible --name '^Nimbo$' >/dev/null || { echo "no autoplay window"; cat "$dir/auto_err"; exit 1; }
for _ in $(seq 600); do [ -s "$dir/auto_b.png" ] && break; sleep 0.1; done
[ -s "$dir/auto_b.png" ] || { echo "the autoplay window took no shots"; cat "$dir/auto_err"; exit 1; }
sleep 0.2
import -window root "$dir/auto_root.png"
px() { compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 || true; }
d_menu=$(px "$dir/auto_menu.png" "$dir/auto_a.png")
d_run=$(px "$dir/auto_a.png" "$dir/auto_b.png")
d_root=$(px "$dir/auto_menu.png" "$dir/auto_root.png")
echo "autoplay in the window: menu vs run $d_menu px, 2 s of run $d_run px, display vs menu $d_root px"
[ "${d_menu%%.*}" -gt 100000 ] || { echo "the bot never left the menu"; exit 1; }
[ "${d_run%%.*}" -gt 20000 ] || { echo "the run stands still"; exit 1; }
[ "${d_root%%.*}" -gt 100000 ] || { echo "the display does not show the run"; exit 1; }
if [ -n "${NIMBO_KEEP_SHOTS:-}" ]; then cp "$dir"/auto_*.png "$NIMBO_KEEP_SHOTS/"; fi
kill "$gpid" 2>/dev/null || true
wait "$gpid" 2>/dev/null || true
gpid=""
echo "render_window: ok"
