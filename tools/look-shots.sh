#!/usr/bin/env bash
# The pictures to look at after a change of the look: the menu, a run with a combo, a run at
# speed after the revive, the crash, pause, and game over with and without the revive, at a
# desktop and a phone size, in English and Russian. The session presses the real buttons, so
# every screen is one a player reaches.
# Usage: look-shots.sh NIMBO OUTDIR
set -euo pipefail
nimbo=$1
out=$2
mkdir -p "$out"
export SDL_VIDEODRIVER=offscreen

for lang in en ru; do
  for size in 1280x720 1080x1920; do
    tag="${lang}_${size}"
    data="$out/data_$tag"
    rm -rf "$data"
    mkdir -p "$data"
    # Past the tutorial, with a record to beat, so the menu shows it and the first game over
    # tells how far short the run fell.
    echo '{"orvane_save":"{\"best\":160,\"totalBatteries\":0,\"runs\":3,\"bestCombo\":0,\"tutorialDone\":true,\"muted\":false}"}' \
      >"$data/prefs.json"
    flags=()
    if [ "$size" = 1080x1920 ]; then
      flags=(--mobile)
      pause="948 128" resume="540 855" revive="540 1090"
    else
      pause="1214 64" resume="640 365" revive="640 425"
    fi
    cat >"$out/session_$tag.txt" <<EOF
5 shot $out/menu_$tag.png
10 game play
160 mouse down $pause
161 mouse up $pause
170 shot $out/pause_$tag.png
180 mouse down $resume
181 mouse up $resume
182 mouse move 5 5
620 shot $out/run_combo_$tag.png
655 shot $out/crash_$tag.png
700 shot $out/over_revive_$tag.png
710 mouse down $revive
711 mouse up $revive
712 mouse move 5 5
1120 shot $out/run_speed_$tag.png
1250 shot $out/over_norevive_$tag.png
EOF
    "$nimbo" --screenshot "$out/last_$tag.png" --size "$size" --seed 7 --frames 1251 --lang "$lang" "${flags[@]}" \
      --data-dir "$data" --input "$out/session_$tag.txt" >/dev/null
    rm -f "$out/last_$tag.png"
  done
done
echo "look-shots: $out"
