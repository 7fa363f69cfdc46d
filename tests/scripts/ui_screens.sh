#!/bin/bash
# Every screen in both languages at a desktop and a phone size, reached by clicking the real
# buttons through an input script: menu, a run's HUD (with and without a combo), pause, game
# over with the revive button, game over after the revive, the muted sound toggle, and back to
# the menu. The Russian runs start without a record (new-best banners); the English ones with a
# record of 160, so the menu shows it and the first game over tells how far short it fell.
# Usage: ui_screens.sh NIMBO SOURCE_DIR   (set NIMBO_SHOT_DIR to keep the pictures)
set -u
nimbo=$1
out=${NIMBO_SHOT_DIR:-$(mktemp -d)}
mkdir -p "$out"
export SDL_VIDEODRIVER=offscreen
fail=0
say() { echo "ui_screens: $*"; }

# The colour at a pixel as "R G B".
rgb() { convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)] %[fx:int(255*p{'"$2"','"$3"'}.g)] %[fx:int(255*p{'"$2"','"$3"'}.b)]' info:; }
is_green() { read -r r g b <<<"$(rgb "$@")"; [ "$g" -gt 180 ] && [ "$r" -lt 150 ] && [ "$b" -lt 180 ]; }
is_orange() { read -r r g b <<<"$(rgb "$@")"; [ "$r" -gt 180 ] && [ "$g" -gt 90 ] && [ "$g" -lt 190 ] && [ "$b" -lt 90 ]; }
is_light() { read -r r g b <<<"$(rgb "$@")"; [ "$r" -gt 200 ] && [ "$g" -gt 200 ] && [ "$b" -gt 200 ]; }
is_dark() { read -r r g b <<<"$(rgb "$@")"; [ "$r" -lt 150 ] && [ "$g" -lt 150 ]; }
expect() {  # expect DESCRIPTION TEST ARGS...
  local what=$1
  shift
  if ! "$@"; then
    say "FAIL: $what ($(rgb "${@:2}"))"
    fail=1
  fi
}

run_size() {
  local lang=$1 size=$2 mobile=$3 best=$4
  local tag="${lang}_${size}"
  local data="$out/data_$tag"
  rm -rf "$data"
  mkdir -p "$data"
  # A player past the tutorial, so the first hit ends the run.
  echo '{"orvane_save":"{\"best\":'"$best"',\"totalBatteries\":0,\"runs\":3,\"bestCombo\":0,\"tutorialDone\":true,\"muted\":false}"}' >"$data/prefs.json"
  local flags=()
  # Button centres in pixels, worked out from the reference frame of each size.
  if [ "$mobile" = 1 ]; then
    flags=(--mobile)
    play="540 1367" pause="948 128" resume="540 855" revive="540 1090" menu2="540 1404" sound="948 128"
    probePlay="110 1367" probePause="870 128" probeResume="120 855" probeRevive="130 1020" probeAgain2="130 1200"
    probeIcon="991 128"
  else
    play="640 525" pause="1214 64" resume="640 365" revive="640 425" menu2="640 582" sound="1214 64"
    probePlay="430 525" probePause="1180 64" probeResume="440 365" probeRevive="400 425" probeAgain2="400 480"
    probeIcon="1235 64"
  fi
  cat >"$out/session_$tag.txt" <<EOF
5 shot $out/menu_$tag.png
10 mouse down $play
11 mouse up $play
150 shot $out/hud_$tag.png
160 mouse down $pause
161 mouse up $pause
170 shot $out/pause_$tag.png
180 mouse down $resume
181 mouse up $resume
470 shot $out/hud_combo_$tag.png
700 shot $out/over_revive_$tag.png
710 mouse down $revive
711 mouse up $revive
720 mouse move 5 5
2300 shot $out/over_norevive_$tag.png
2310 mouse down $sound
2311 mouse up $sound
2312 mouse move 5 5
2320 shot $out/muted_$tag.png
2330 mouse down $menu2
2331 mouse up $menu2
2340 mouse move 5 5
2350 shot $out/menu_after_$tag.png
EOF
  local log
  log=$("$nimbo" --screenshot "$out/last_$tag.png" --size "$size" --seed 7 --frames 2351 --lang "$lang" "${flags[@]}" \
    --data-dir "$data" --input "$out/session_$tag.txt" 2>&1)
  if [ $? -ne 0 ]; then
    say "FAIL: $tag: nimbo failed: $log"
    fail=1
    return
  fi
  for f in menu hud hud_combo pause over_revive over_norevive muted menu_after; do
    [ -s "$out/${f}_$tag.png" ] || { say "FAIL: $tag: no $f picture"; fail=1; return; }
  done
  # The clicks drove the game: a first run without and a second run with the revive.
  grep -q '"run":1,.*"revived":false' <<<"$log" || { say "FAIL: $tag: no first run ended"; fail=1; }
  grep -q '"run":2,.*"revived":true' <<<"$log" || { say "FAIL: $tag: the revive button did not revive"; fail=1; }
  grep -Eq 'muted.{1,2}:true' "$data/prefs.json" || { say "FAIL: $tag: the sound toggle did not mute"; fail=1; }

  expect "$tag menu: green start button" is_green "$out/menu_$tag.png" $probePlay
  expect "$tag hud: orange pause button" is_orange "$out/hud_$tag.png" $probePause
  expect "$tag pause: green resume button" is_green "$out/pause_$tag.png" $probeResume
  expect "$tag over: orange revive button" is_orange "$out/over_revive_$tag.png" $probeRevive
  expect "$tag over after revive: green again button where revive was" is_green "$out/over_norevive_$tag.png" $probeAgain2
  expect "$tag sound icon on" is_light "$out/over_norevive_$tag.png" $probeIcon
  expect "$tag sound icon crossed out" is_dark "$out/muted_$tag.png" $probeIcon
  expect "$tag back in the menu" is_green "$out/menu_after_$tag.png" $probePlay
}

run_size ru 1280x720 0 0
run_size ru 1080x1920 1 0
run_size en 1280x720 0 160
run_size en 1080x1920 1 160
[ "$fail" = 0 ] && say "ok ($out)"
exit $fail
