#!/usr/bin/env bash
# The sound as a player meets it: the exported clips have the lengths and peaks they were
# made with, a captured headless session holds the menu music at its level, then the
# "start" arpeggio in the very frame a run begins, and the window's sound reaches SDL's
# audio device (or, with none, the game runs silent and says so once).
set -euo pipefail
nimbo=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Peak |sample| of a sox input (with any effects after its "-n"), from `stat`.
peak() { sox "$@" stat 2>&1 | awk '/^Maximum amplitude/ {mx=$3} /^Minimum amplitude/ {mn=-$3} END {print (mx > mn ? mx : mn)}'; }
samples() { sox "$1" -n stat 2>&1 | awk '/^Samples read/ {print $3}'; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN {d = a - b; if (d < 0) d = -d; exit !(d <= t)}'; }

"$nimbo" --export-sounds "$dir/sounds" >/dev/null
[ "$(ls "$dir/sounds" | wc -l)" -eq 16 ]
while read -r name n level; do
  f="$dir/sounds/$name.wav"
  sox --i "$f" | grep -q 'Sample Encoding: 32-bit Floating Point PCM'
  [ "$(sox --i -r "$f")" = 22050 ] && [ "$(sox --i -c "$f")" = 1 ]
  [ "$(samples "$f")" = "$n" ] || { echo "$name: $(samples "$f") samples, want $n"; exit 1; }
  p=$(peak "$f" -n)
  near "$p" "$level" 0.000002 || { echo "$name: peak $p, want $level"; exit 1; }
done <<'TABLE'
coin 3528 0.9
jump 3528 0.9
land 2646 0.9
swish 2867 0.9
bump 2205 0.9
hit 11025 0.9
nearmiss 7056 0.9
perfect 6616 0.9
milestone 13231 0.9
start 7939 0.9
revive 11025 0.9
click 1103 0.9
lowvibe 4410 0.9
depleted 15435 0.9
music_base 211680 0.85
music_drive 211680 0.85
TABLE

# 700 frames of menu, then a run from frame 700; 1/60 s of sound a frame at 22050 Hz.
printf '700 game play\n' >"$dir/script"
"$nimbo" --headless --frames 760 --seed 7 --data-dir "$dir/save" --input "$dir/script" \
  --capture-audio "$dir/out.raw" >/dev/null 2>&1
[ "$(stat -c %s "$dir/out.raw")" -eq $((760 * 22050 / 60 * 4)) ]
raw=(-t raw -r 22050 -e floating-point -b 32 -c 1 "$dir/out.raw")
# After the 0.6 s fade-in, one whole loop of the base layer at 0.3: its peak 0.85 x 0.3.
menu=$(peak "${raw[@]}" -n trim 14700s 211680s)
near "$menu" 0.255 0.0005 || { echo "menu music peak $menu, want 0.255"; exit 1; }
# Frame 700 starts at sample 257250: the music alone up to there, "start" (0.5 x 0.9) on top
# of it from there.
before=$(peak "${raw[@]}" -n trim 226380s 30870s)
after=$(peak "${raw[@]}" -n trim 257250s 7939s)
awk -v b="$before" -v a="$after" 'BEGIN {exit !(b <= 0.2551 && a > 0.4)}' ||
  { echo "before the run $before, after $after"; exit 1; }
echo "menu music peak $menu; before the run $before; with start $after"

# The window (offscreen) sends its sound out through SDL: the disk driver records the menu
# music, mixed at the device's rate and spread over its channels, at no more than its level.
export SDL_VIDEODRIVER=offscreen
unset DISPLAY
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/device.raw" "$nimbo" --frames 90 --data-dir "$dir/save" \
  >/dev/null 2>"$dir/disk.err"
[ -s "$dir/device.raw" ] || { echo "nothing reached the audio device"; cat "$dir/disk.err"; exit 1; }
device=$(peak -t raw -r 48000 -e floating-point -b 32 -c 2 "$dir/device.raw" -n)
awk -v p="$device" 'BEGIN {exit !(p > 0.01 && p <= 0.2551)}' || { echo "device peak $device"; exit 1; }
# With no device the game plays on silent and says so once.
SDL_AUDIODRIVER=nosuchdriver "$nimbo" --frames 30 --data-dir "$dir/save" >/dev/null 2>"$dir/silent.err"
[ "$(grep -c 'no audio device' "$dir/silent.err")" -eq 1 ] || { echo "want one warning:"; cat "$dir/silent.err"; exit 1; }
echo "device peak $device; silent: $(grep 'no audio device' "$dir/silent.err")"
echo ok
