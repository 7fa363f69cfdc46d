#!/usr/bin/env bash
# Ten minutes of the bot at a fixed seed: it finishes runs, each printed as one JSON line,
# and it gets far down the street.
set -euo pipefail
nimbo=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$nimbo" --headless --autoplay --frames 36000 --seed 1 --data-dir "$dir/save" >"$dir/out" 2>"$dir/err"
runs=$(grep -c '^{"run":' "$dir/out" || true)
[ "$runs" -ge 1 ]
best=$(grep -o '"distance":[0-9.]*' "$dir/out" | cut -d: -f2 | sort -n | tail -1)
echo "runs: $runs, best distance: $best"
awk -v b="$best" 'BEGIN { exit !(b >= 2000) }'
# The same seed replays the same session.
"$nimbo" --headless --autoplay --frames 36000 --seed 1 --data-dir "$dir/save2" >"$dir/out2" 2>/dev/null
cmp -s <(grep '^{"run":' "$dir/out") <(grep '^{"run":' "$dir/out2")
echo ok
