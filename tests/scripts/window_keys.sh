#!/usr/bin/env bash
# The game in a real window under Xvfb, played by keyboard through xdotool as a player would:
# Enter starts a run from the menu, Escape pauses and Enter resumes; after the run's crash a
# Space mashed through the crash does nothing, Enter a little later starts the next run; Escape and
# P on the next game over leave it there (the pause key changes nothing outside a run). Then the window's state: moved and resized, it comes
# back there at the next start; switched to fullscreen with F11, it comes back fullscreen;
# with a stored state that is garbage or off every display, it opens centred at its default.
set -euo pipefail
nimbo=$1
. "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
need_xvfb window_keys
dir=$(mktemp -d)
xpid=""; gpid=""
cleanup() {
  [ -n "$gpid" ] && kill "$gpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "window_keys: FAIL: $*"; echo "--- stderr"; tail -30 "$dir/err" || true; exit 1; }

start_xvfb "$dir" 1600x900 || fail "Xvfb did not start"

mkdir -p "$dir/data"
# A player past the tutorial, so the first hit ends the run.
echo '{"orvane_save":"{\"tutorialDone\":true}"}' >"$dir/data/prefs.json"

start() {  # start [ARGS...]: a window on the data folder; sets gpid and wid
  : >"$dir/err"
  NIMBO_LOG_INPUT=1 SDL_AUDIODRIVER=dummy "$nimbo" --data-dir "$dir/data" "$@" >"$dir/out" 2>"$dir/err" &
  gpid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Nimbo$' | head -1)
  [ -n "$wid" ] || fail "no window"
  xdotool windowfocus --sync "$wid" || true
  wait_for "state Menu" 40
}
stop() {  # SDL turns the TERM into a quit, so the session ends as if the window were closed
  kill -TERM "$gpid"
  wait "$gpid" || fail "the game did not end cleanly"
  gpid=""
}
wait_for() {  # wait_for TEXT SECONDS: the text appears in the log
  local i
  for i in $(seq $(($2 * 10))); do grep -q "$1" "$dir/err" && return 0; sleep 0.1; done
  fail "never saw '$1'"
}
count() { grep -c "$1" "$dir/err" || true; }
key() { xdotool key --window "$wid" "$1"; }

# ---- the screens by keyboard --------------------------------------------------------------
start --size 1280x720
key Return
wait_for "state Playing" 15
key Escape
wait_for "state Paused" 15
key Return
for _ in $(seq 100); do [ "$(count 'state Playing')" -ge 2 ] && break; sleep 0.1; done
[ "$(count 'state Playing')" -ge 2 ] || fail "Enter did not resume"
# No steering: the cat runs into the first BUG, or runs dry.
wait_for "state Dying" 90
# Jumps mashed through the crash; the game-over screen comes 0.8 s after the hit.
for _ in 1 2 3; do key space; sleep 0.15; done
wait_for "state GameOver" 15
sleep 0.3
[ "$(count 'state Playing')" -eq 2 ] || fail "a Space mashed through the crash started a run"
sleep 0.5
key Return
for _ in $(seq 100); do [ "$(count 'state Playing')" -ge 3 ] && break; sleep 0.1; done
[ "$(count 'state Playing')" -ge 3 ] || fail "Enter on the game-over screen did not start the next run"
for _ in $(seq 900); do [ "$(count 'state GameOver')" -ge 2 ] && break; sleep 0.1; done
[ "$(count 'state GameOver')" -ge 2 ] || fail "the second run never ended"
sleep 1.2
key Escape
sleep 0.3
key p
sleep 0.5
grep -q "input key down Escape" "$dir/err" && grep -q "input key down P " "$dir/err" || fail "Escape and P never reached the keyboard"
grep 'state ' "$dir/err" | tail -1 | grep -q '^nimbo: state GameOver' || fail "Escape or P left the game-over screen: $(grep 'state ' "$dir/err" | tail -1)"
[ "$(grep -c '"run":' "$dir/out")" -eq 2 ] || fail "expected two finished runs"
echo "window_keys: menus by keyboard ok ($(grep -c 'state ' "$dir/err") state changes)"
stop

# ---- the window's state ---------------------------------------------------------------------
geometry() { xdotool getwindowgeometry "$wid" | awk '/Position/ {split($2, p, ","); x=p[1]; y=p[2]} /Geometry/ {g=$2} END {print x, y, g}'; }
start
read -r x y g <<<"$(geometry)"
[ "$g" = 1280x720 ] || fail "a first start opens at 1280x720, not $g"
xdotool windowsize "$wid" 900 500
xdotool windowmove "$wid" 130 90
wait_for "nimbo: window 900x500 at 130,90" 10
stop
grep -q '"nimbo_window"' "$dir/data/prefs.json" || fail "no window state in the store"
grep -q 'tutorialDone' "$dir/data/prefs.json" || fail "the save record was lost"
state=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["nimbo_window"])' "$dir/data/prefs.json")
echo "window_keys: stored $state"
echo "$state" | grep -q '"w":900,"h":500' || fail "the size was not kept"
echo "$state" | grep -q '"fullscreen":false' || fail "fullscreen was not kept"

start
read -r x y g <<<"$(geometry)"
[ "$g" = 900x500 ] || fail "restored at $g, not 900x500"
[ "$x" = 130 ] && [ "$y" = 90 ] || fail "restored at $x,$y, not 130,90"
key F11
wait_for "nimbo: window .* fullscreen" 10
stop
grep -q '\\"fullscreen\\":true' "$dir/data/prefs.json" || fail "F11 was not kept"

# Fullscreen as SDL has it (with no window manager on this display, X keeps the window's own
# size), and out of it the window is back at its place and size.
start
grep -q "nimbo: window .* fullscreen" "$dir/err" || fail "a fullscreen window does not come back fullscreen"
# Alt+Enter is the other fullscreen switch, and on the menu it is not an Enter.
key alt+Return
for _ in $(seq 100); do grep "nimbo: window" "$dir/err" | tail -1 | grep -q "900x500 at 130,90$" && break; sleep 0.1; done
grep "nimbo: window" "$dir/err" | tail -1 | grep -q "900x500 at 130,90$" || fail "leaving fullscreen: $(grep 'nimbo: window' "$dir/err" | tail -1)"
read -r x y g <<<"$(geometry)"
[ "$g" = 900x500 ] && [ "$x" = 130 ] && [ "$y" = 90 ] || fail "leaving fullscreen gives back $x,$y $g, not 130,90 900x500"
sleep 0.2
grep -q "state Playing" "$dir/err" && fail "Alt+Enter started a run"
stop

# Garbage and a window left on a display that is gone.
for stored in '"nonsense"' '"{\"x\":9000,\"y\":7000,\"w\":800,\"h\":600,\"placed\":true,\"fullscreen\":false}"'; do
  echo '{"orvane_save":"{\"tutorialDone\":true}","nimbo_window":'"$stored"'}' >"$dir/data/prefs.json"
  start
  read -r x y g <<<"$(geometry)"
  case $stored in
    *nonsense*) [ "$g" = 1280x720 ] && [ "$x" = 160 ] && [ "$y" = 90 ] || fail "garbage: $x,$y $g instead of centred 1280x720" ;;
    *) [ "$g" = 800x600 ] && [ "$x" = 400 ] && [ "$y" = 150 ] || fail "off-screen: $x,$y $g instead of centred 800x600" ;;
  esac
  stop
done
echo "window_keys: window state ok"
