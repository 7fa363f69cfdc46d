#!/usr/bin/env bash
# The runner as a player meets it: an input script steers the tutorial run from lane to lane,
# takes the forgiven knock, jumps the CONFLICT wall, collects every token and ends the run on
# the last BUG. Only a real jump reaches the top token of the arc over the wall, so the token
# count shows the jump cleared it; a missed jump ends the run at the wall instead.
set -euo pipefail
nimbo=$1
src=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$nimbo" --headless --seed 11 --frames 1100 --data-dir "$dir/save" --input "$src/tests/scripts/data/runner_tutorial.txt" \
  >"$dir/out" 2>"$dir/err"
report=$(grep '^{"run":1,' "$dir/out")
field() { sed -n "s/.*\"$1\":\([^,}]*\).*/\1/p" <<<"$report"; }
tokens=$(field tokens)
distance=$(field distance)
echo "runner: tokens $tokens of 17, run ended at $distance (the BUG at 160), best combo $(field bestCombo), score $(field score)"
[ "$(grep -c '^{"run":' "$dir/out")" -eq 1 ]
[ "$tokens" -eq 17 ]
awk -v d="$distance" 'BEGIN { exit !(d > 158.5 && d < 159.5) }'
[ "$(field depleted)" = false ]
grep -q '"state":"GameOver"' "$dir/err"
echo ok
