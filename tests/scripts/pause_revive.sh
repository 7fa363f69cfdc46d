#!/usr/bin/env bash
# A scripted session: a run starts, is paused by the key and by a hidden page, resumes,
# crashes, is revived and ends again. Two runs are reported and the record holds both.
set -euo pipefail
nimbo=$1
src=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$nimbo" --headless --seed 7 --frames 8000 --data-dir "$dir/save" --input "$src/tests/scripts/data/pause_revive.txt" \
  >"$dir/out" 2>"$dir/err"
cat "$dir/out"
runs=$(grep -c '^{"run":' "$dir/out")
[ "$runs" -eq 2 ]
grep '^{"run":1,' "$dir/out" | grep -q '"revived":false'
grep '^{"run":2,' "$dir/out" | grep -q '"revived":true'
grep -q 'showRewardedVideo (offline) -> rewarded' "$dir/out"
grep -q '\\"runs\\":2,' "$dir/save/prefs.json"
echo ok
