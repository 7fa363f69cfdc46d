#!/usr/bin/env bash
# A fresh save folder: the game reaches the menu, tells the portal it is ready, and writes
# nothing, because no run has ended.
set -euo pipefail
nimbo=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$nimbo" --headless --frames 120 --data-dir "$dir/save" >"$dir/out" 2>"$dir/err"
grep -qx '\[OrvikBridge\] LoadingAPI.ready()' "$dir/out"
[ "$(wc -l <"$dir/out")" -eq 1 ]
grep -q '"state":"Menu"' "$dir/err"
grep -q '"runs":0' "$dir/err"
[ ! -e "$dir/save/prefs.json" ]
echo "start-up: $(grep -o '"menuMs":[0-9.]*' "$dir/err")"
"$nimbo" --version | grep -q '^nimbo '
"$nimbo" --help | grep -q -- '--headless'
if "$nimbo" --frobnicate 2>/dev/null; then exit 1; fi
echo ok
