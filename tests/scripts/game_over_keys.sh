#!/usr/bin/env bash
# The pause keys on the game-over screen, headless: a run ends on its first BUG, Escape, P and
# the pad's Start are pressed on the game-over screen and the game stays there (the pause key
# changes nothing outside a run); Enter then starts the next run.
set -euo pipefail
nimbo=$1
src=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "game_over_keys: FAIL: $*"; cat "$dir/err" 2>/dev/null || true; exit 1; }
play() {  # play FRAMES: the scripted session for that many frames, on a player past the tutorial
  rm -rf "$dir/save"
  mkdir -p "$dir/save"
  echo '{"orvane_save":"{\"tutorialDone\":true}"}' >"$dir/save/prefs.json"
  NIMBO_LOG_INPUT=1 "$nimbo" --headless --seed 3 --frames "$1" --data-dir "$dir/save" \
    --input "$src/tests/scripts/data/game_over_keys.txt" >"$dir/out" 2>"$dir/err"
}
states() { sed -n 's/^nimbo: state \([A-Za-z]*\).*/\1/p' "$dir/err" | tr '\n' ' '; }
summary() { tail -1 "$dir/err"; }

play 520
[ "$(states)" = "Menu Playing Dying GameOver " ] || fail "before the keys: $(states)"
play 600
[ "$(states)" = "Menu Playing Dying GameOver " ] || fail "Escape, P or Start left the game-over screen: $(states)"
summary | grep -q '"state":"GameOver","runs":1' || fail "after the keys: $(summary)"
play 700
[ "$(states)" = "Menu Playing Dying GameOver Playing " ] || fail "Enter did not start the next run: $(states)"
[ "$(grep -c '^{"run":' "$dir/out")" -eq 1 ] || fail "one run ended"
echo "game_over_keys: ok ($(sed -n "s/^nimbo: state //p" "$dir/err" | paste -sd, -); keys at 520, 540, 560, Enter at 600)"
