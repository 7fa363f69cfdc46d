# Sourced by the window tests: an X display of their own on Xvfb, driven with xdotool.

# need_xvfb NAME: without Xvfb and xdotool the test is skipped (and the script ends here).
need_xvfb() {
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null && return 0
  echo "$1: no Xvfb/xdotool, skipped"
  exit 0
}

# start_xvfb DIR WxH: starts Xvfb on a display that the server picks itself (so tests running
# side by side never take the same one), waits until it answers, exports DISPLAY and sets
# xpid, which the caller kills when done. DIR keeps the display's number. False if it never
# came up.
start_xvfb() {
  local dir=$1 size=$2 i
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
  xpid=$!
  for i in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
  [ -s "$dir/display" ] || return 1
  export DISPLAY=":$(head -1 "$dir/display")"
  for i in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
