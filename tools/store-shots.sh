#!/usr/bin/env bash
# The pictures a portal's store page asks for, in English and Russian, landscape (16:9,
# 1920x1080) and portrait (9:16, 1080x1920): the menu, a run with a combo, a close call, the
# first commit milestone (where a new district of the city begins), and a game over; and the
# icon at 512 px. A seeded bot plays; a first headless pass of the same session finds the frames
# of those moments in the game's own log, and the second pass photographs them. Look at each one.
# Usage: store-shots.sh OUTDIR
set -euo pipefail
out=$(mkdir -p "$1" && cd "$1" && pwd)
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-store"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNIMBO_TESTS=OFF >/dev/null
cmake --build "$build" --target nimbo -j6 >/dev/null
nimbo="$build/nimbo"
export SDL_VIDEODRIVER=offscreen
seed=11
frames=9000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A player past the tutorial with a record to beat and some coats earned.
save='{"orvane_save":"{\"best\":700,\"totalBatteries\":1900,\"runs\":14,\"bestCombo\":24,\"tutorialDone\":true,\"muted\":false}"}'

fresh() {
  rm -rf "$work/data"
  mkdir -p "$work/data"
  echo "$save" >"$work/data/prefs.json"
}

# The first frame of a log line matching a pattern, after a frame; empty when none.
first_at() {
  local pattern=$1 after=$2
  grep -E "$pattern" "$work/log" | sed -E 's/.* at ([0-9]+).*/\1/' | awk -v a="$after" '$1 > a { print; exit }'
}

for lang in en ru; do
  fresh
  NIMBO_LOG_INPUT=1 "$nimbo" --headless --autoplay --seed "$seed" --frames "$frames" --lang "$lang" --data-dir "$work/data" \
    >/dev/null 2>"$work/log"
  play=$(first_at 'state Playing' 0)
  combo=$(first_at 'combo ([5-9]|[1-9][0-9]) at' "$play")
  near=$(first_at 'popup at' "$play")
  district=$(first_at 'toast at' "$play")
  over=$(first_at 'state GameOver' "$play")
  for moment in play combo near district over; do
    [ -n "${!moment}" ] || { echo "store-shots: the session ($lang) never reached its $moment" >&2; exit 1; }
  done
  # The combo while it is up, the close call's popup as it rises, the milestone's toast at its
  # full size, and the game-over panel once it has come in.
  cat >"$work/session.txt" <<SHOTS
$((combo + 4)) shot $out/combo_${lang}_SIZE.png
$((near + 10)) shot $out/near_miss_${lang}_SIZE.png
$((district + 24)) shot $out/district_${lang}_SIZE.png
$((over + 20)) shot $out/game_over_${lang}_SIZE.png
SHOTS
  last=$(printf '%s\n' "$combo" "$near" "$district" "$over" | sort -n | tail -1)
  for size in 1920x1080 1080x1920; do
    # The portrait set is a phone's: its layout and its touch controls line.
    phone=()
    [ "$size" = 1080x1920 ] && phone=(--mobile)
    fresh
    # The menu as a player first meets it, with no bot pressing play.
    "$nimbo" --screenshot "$out/menu_${lang}_$size.png" --size "$size" --frames 90 --lang "$lang" "${phone[@]}" \
      --data-dir "$work/data" >/dev/null
    fresh
    sed "s/SIZE/$size/" "$work/session.txt" >"$work/session_$size.txt"
    "$nimbo" --screenshot "$work/last.png" --size "$size" --autoplay --seed "$seed" --frames $((last + 21)) --lang "$lang" \
      "${phone[@]}" --data-dir "$work/data" --input "$work/session_$size.txt" >/dev/null
  done
done

"$build/nimbo" --export-icon "$work/icons" >/dev/null
cp "$work/icons/hicolor/512x512/apps/nimbo.png" "$out/icon_512.png"
ls "$out"
