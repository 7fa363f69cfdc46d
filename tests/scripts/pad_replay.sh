#!/usr/bin/env bash
# A session played with a gamepad, replayed headless from its input script: the pad starts,
# steers, pauses and restarts runs, and the same script with the same seed replays the
# session exactly.
set -euo pipefail
nimbo=$1
src=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for n in 1 2; do
  mkdir -p "$dir/save$n"
  echo '{"orvane_save":"{\"tutorialDone\":true}"}' >"$dir/save$n/prefs.json"
  "$nimbo" --headless --seed 11 --frames 5000 --data-dir "$dir/save$n" --input "$src/tests/scripts/data/pad_session.txt" \
    >"$dir/out$n" 2>"$dir/err$n"
done
grep '^{"run":' "$dir/out1"
runs=$(grep -c '^{"run":' "$dir/out1")
[ "$runs" -ge 3 ] || { echo "pad_replay: only $runs runs: the pad did not restart"; cat "$dir/err1"; exit 1; }
cmp -s "$dir/out1" "$dir/out2" || { echo "pad_replay: the replay differs"; diff "$dir/out1" "$dir/out2"; exit 1; }
echo "pad_replay: $runs runs, replayed exactly"
