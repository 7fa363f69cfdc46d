#!/usr/bin/env bash
# The pictures to look at after a change to the additions beside the rules: the menu in every
# coat and with a coat not yet earned, at 1280x720 and 1080x1920 (a phone) in English and
# Russian; the record's gate ahead of the cat; and a crash with and without reduced motion, side
# by side (crash_motion_LANG.png). A seeded bot plays; the game's own log gives the frames.
# Usage: extras-shots.sh NIMBO OUTDIR
set -euo pipefail
nimbo=$1
out=$(mkdir -p "$2" && cd "$2" && pwd)
export SDL_VIDEODRIVER=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seed=11

fresh() {  # fresh TOTAL BEST
  rm -rf "$work/data"
  mkdir -p "$work/data"
  echo "{\"orvane_save\":\"{\\\"best\\\":$2,\\\"totalBatteries\\\":$1,\\\"runs\\\":9,\\\"bestCombo\\\":9,\\\"tutorialDone\\\":true,\\\"muted\\\":false}\"}" \
    >"$work/data/prefs.json"
}

for lang in en ru; do
  for size in 1280x720 1080x1920; do
    phone=()
    [ "$size" = 1080x1920 ] && phone=(--mobile)
    # Every coat earned: one shot in each, the arrow pressed between them.
    : >"$work/coats.txt"
    for coat in 0 1 2 3 4 5 6 7 8; do
      [ "$coat" -gt 0 ] && echo "$((40 + 20 * coat - 10)) game coat_next" >>"$work/coats.txt"
      echo "$((40 + 20 * coat)) shot $out/coat${coat}_${lang}_$size.png" >>"$work/coats.txt"
    done
    fresh 100000 500
    "$nimbo" --screenshot "$work/last.png" --size "$size" --frames 221 --lang "$lang" "${phone[@]}" --data-dir "$work/data" \
      --input "$work/coats.txt" >/dev/null
    # Three coats earned, the fourth looked at: a silhouette with the tokens to go.
    printf '30 game coat_next\n40 game coat_next\n50 game coat_next\n' >"$work/locked.txt"
    fresh 520 500
    "$nimbo" --screenshot "$out/locked_${lang}_$size.png" --size "$size" --frames 80 --lang "$lang" "${phone[@]}" \
      --data-dir "$work/data" --input "$work/locked.txt" >/dev/null
  done

  # The gate, a moment before the run passes the best, and the first crash.
  fresh 520 500
  NIMBO_LOG_INPUT=1 "$nimbo" --headless --autoplay --seed "$seed" --frames 9000 --lang "$lang" --data-dir "$work/data" \
    >/dev/null 2>"$work/log"
  passed=$(grep -m1 'best passed at' "$work/log" | sed -E 's/.* at ([0-9]+)/\1/')
  crash=$(grep -m1 'state Dying at' "$work/log" | sed -E 's/.* at ([0-9]+)/\1/')
  [ -n "$passed" ] && [ -n "$crash" ] || { echo "extras-shots: the session ($lang) passed no best or had no crash" >&2; exit 1; }
  printf '%s shot %s\n%s shot %s\n' $((passed - 50)) "$out/gate_${lang}.png" $((passed - 8)) "$out/gate_near_${lang}.png" \
    >"$work/gate.txt"
  fresh 520 500
  "$nimbo" --screenshot "$work/last.png" --autoplay --seed "$seed" --frames $((passed - 7)) --lang "$lang" \
    --data-dir "$work/data" --input "$work/gate.txt" >/dev/null
  # Two frames into the crash the flash is at its height and the shake at its widest.
  for motion in full-motion reduced-motion; do
    fresh 520 500
    "$nimbo" --screenshot "$work/crash_$motion.png" --autoplay --seed "$seed" --frames $((crash + 3)) --lang "$lang" \
      --"$motion" --data-dir "$work/data" >/dev/null
  done
  if command -v montage >/dev/null; then
    montage -font DejaVu-Sans -pointsize 28 -label default "$work/crash_full-motion.png" -label "reduced motion" "$work/crash_reduced-motion.png" \
      -tile 2x1 -geometry +6+6 "$out/crash_motion_${lang}.png"
  else
    cp "$work/crash_full-motion.png" "$out/crash_default_${lang}.png"
    cp "$work/crash_reduced-motion.png" "$out/crash_reduced_${lang}.png"
  fi
done
ls "$out"
