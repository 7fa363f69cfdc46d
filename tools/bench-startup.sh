#!/usr/bin/env bash
# Size and start-up, side by side with the build before a change, on this machine, in one run:
#
#   download (gzip and brotli, every file the page fetches), cold load to the bridge's ready
#   line in headless Chromium (median of N at device pixel ratio 1 and 2), a desktop window
#   from the start of the process to its first frame on Xvfb, the synthesis done before the
#   first frame, the logic frame of a headless autoplay, and the heap allocations of steady
#   play from the first frame on.
#
# Usage: tools/bench-startup.sh BEFORE [RUNS]
#   BEFORE  a checkout of the earlier version with its builds in BEFORE/build-test (desktop,
#           tests on) and BEFORE/build-web (browser); this tree's build-test and build-web
#           are used as they are (build them first: see the README).
#   RUNS    loads and launches per figure (10).
# Prints a Markdown table, then the breakdowns the new build reports of its way to the first
# frame (window and page).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
before="$(cd "$1" && pwd)"
runs=${2:-10}
new_desktop="$root/build-test/nimbo"
old_desktop="$before/build-test/nimbo"
# Trees from before the engine and the game were libraries of their own built one core library.
libs() {
  if [ -e "$1/libnimbo_core.a" ]; then echo "$1/libnimbo_core.a"
  else echo "$1/libnimbo_game.a $1/libnimbo_headless.a $1/libnimbo_engine.a"; fi
}
for f in "$new_desktop" "$old_desktop" "$root/build-web/nimbo.wasm" "$before/build-web/nimbo.wasm" "$(libs "$before/build-test" | cut -d" " -f1)"; do
  [ -e "$f" ] || { echo "bench-startup: $f is missing; build both trees first" >&2; exit 2; }
done
work=$(mktemp -d)
xpid=""
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy
echo "bench-startup: measuring ($runs runs a figure); this takes a few minutes" >&2
# A shared machine: the load goes with the figures.
load_start=$(cut -d' ' -f1-3 /proc/loadavg)

# ---- Download ------------------------------------------------------------------------------
# Every file the page fetches, compressed here the same way for both builds.
sizes() {
  local dir=$1 gz=0 br=0
  for f in index.html nimbo.js nimbo.wasm nimbo.data; do
    [ -f "$dir/$f" ] || continue
    gz=$((gz + $(gzip -9 -n -c "$dir/$f" | wc -c)))
    br=$((br + $(brotli -q 11 -c "$dir/$f" | wc -c)))
  done
  echo "$gz $br"
}
read -r old_gz old_br < <(sizes "$before/build-web")
read -r new_gz new_br < <(sizes "$root/build-web")
# What the shipped wasm holds, by the symbol map the build writes beside it.
iostreams="not checked (no symbol map)"
if [ -f "$root/build-web/nimbo.js.symbols" ]; then
  n=$(grep -ciE 'basic_(i|o)stream|basic_ios|ios_base|basic_filebuf|basic_streambuf' "$root/build-web/nimbo.js.symbols" || true)
  iostreams=$([ "$n" = 0 ] && echo "none" || echo "$n functions")
fi

# ---- Cold loads ----------------------------------------------------------------------------
node "$root/bench/web_startup.mjs" --runs "$runs" --ratios 1,2 before="$before/build-web" new="$root/build-web" >"$work/web.jsonl"

# ---- Desktop window on Xvfb ------------------------------------------------------------------
# Timed from outside, the same for both builds: a preloaded probe notes the first
# SDL_GL_SwapWindow against the launcher's clock and ends the program there.
cc -O2 -shared -fPIC -o "$work/first_swap.so" "$root/bench/probe/first_swap.c" -ldl
for n in $(seq 150 199); do [ -e "/tmp/.X$n-lock" ] || { disp=":$n"; break; }; done
Xvfb "$disp" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
export DISPLAY=$disp
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
launch() {  # binary label run
  python3 - "$1" "$work/swap-$2-$3" "$work/data-$2" "$work/trace-$2-$3" "$work/first_swap.so" <<'EOF'
import os, subprocess, sys, time
binary, out, data, trace, probe = sys.argv[1:]
env = dict(os.environ, LD_PRELOAD=probe, NIMBO_SWAP_OUT=out, NIMBO_SWAP_EXIT="1", NIMBO_STARTUP_TRACE="1")
env["NIMBO_T0_NS"] = str(time.monotonic_ns())
with open(trace, "w") as err:
    subprocess.run([binary, "--size", "1280x720", "--data-dir", data], env=env, stdout=subprocess.DEVNULL, stderr=err, timeout=60)
EOF
}
launch "$old_desktop" before warm
launch "$new_desktop" new warm
for i in $(seq "$runs"); do
  launch "$old_desktop" before "$i"
  launch "$new_desktop" new "$i"
done
kill "$xpid" 2>/dev/null || true
xpid=""

# ---- Synthesis before the first frame ------------------------------------------------------
# The earlier build synthesised everything at creation, which its benchmark times alone.
"$before/build-test/nimbo_bench" --benchmark_filter='BM_SynthesisAtStartUp$' --benchmark_format=json >"$work/synth-before.json" 2>/dev/null

# ---- Logic frame of a headless autoplay ----------------------------------------------------
# The time of 6000 more frames of the same seeded session, so start-up drops out.
logic() {  # binary
  python3 - "$1" "$work/logic-data" <<'EOF'
import subprocess, sys, time
binary, data = sys.argv[1:]
def run(frames):
    t = time.perf_counter()
    subprocess.run([binary, "--headless", "--autoplay", "--seed", "5", "--frames", str(frames), "--data-dir", data + str(frames)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t
print((run(6600) - run(600)) / 6000 * 1e6)
EOF
}
for i in 1 2 3 4 5; do
  echo "before $(logic "$old_desktop")" >>"$work/logic.txt"
  echo "new $(logic "$new_desktop")" >>"$work/logic.txt"
done

# ---- Heap allocations in steady play -------------------------------------------------------
# The same probe built against each tree's engine library and test world.
probe() {  # tree build-dir out
  g++ -std=c++20 -O2 -DNIMBO_VERSION='"bench"' -DNIMBO_FONT_DIR='"/usr/share/fonts/truetype/dejavu"' -I"$1/src" -I"$1/tests" \
    -I"$1/tests/alloc" -isystem /usr/include/stb -o "$3" "$root/bench/probe/alloc_steady.cpp" "$1/tests/alloc/counting.cpp" \
    $(libs "$2") -lpthread
  "$3"
}
probe "$before" "$before/build-test" "$work/alloc-before" >"$work/alloc-before.json"
probe "$root" "$root/build-test" "$work/alloc-new" >"$work/alloc-new.json"

# ---- The table -----------------------------------------------------------------------------
LOAD_START="$load_start" python3 - "$work" "$old_gz" "$old_br" "$new_gz" "$new_br" "$iostreams" <<'EOF'
import glob, json, os, statistics, sys
work, old_gz, old_br, new_gz, new_br, iostreams = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
med = statistics.median
web = [json.loads(l) for l in open(os.path.join(work, "web.jsonl")) if l.strip()]
load = {(w["build"], w["ratio"]): w for w in web}
def swaps(label):
    v = []
    for f in glob.glob(os.path.join(work, f"swap-{label}-*")):
        if f.endswith("-warm"): continue
        v.append(float(open(f).read()))
    return v
def traces(label):
    out = []
    for f in glob.glob(os.path.join(work, f"trace-{label}-*")):
        if f.endswith("-warm"): continue
        for line in open(f):
            if line.startswith('{"startup"'): out.append(json.loads(line)["startup"])
    return out
sw_old, sw_new = swaps("before"), swaps("new")
tr_new = traces("new")
synth_old = json.load(open(os.path.join(work, "synth-before.json")))["benchmarks"][0]
synth_old_ms = synth_old["real_time"] if synth_old.get("time_unit") == "ms" else synth_old["real_time"] / 1e6
synth_new_ms = med([t["synthesis before first frame"] for t in tr_new]) if tr_new else float("nan")
wt = load[("new", 1)]["trace"]
wasm_new = wt.get("synthesis atCreationMs", float("nan"))
wasm_all = wasm_new + wt.get("synthesis afterFirstFrameMs", float("nan"))
logic = {"before": [], "new": []}
for line in open(os.path.join(work, "logic.txt")):
    k, v = line.split()
    logic[k].append(float(v))
alloc_old = json.load(open(os.path.join(work, "alloc-before.json")))
alloc_new = json.load(open(os.path.join(work, "alloc-new.json")))
def ratio(a, b): return f"{b / a:.2f}" if a else "-"
def alloc_text(a):
    return (f"{a['allocatingFrames']} of {a['steadyFrames']} frames ({a['allocations']} allocations; "
            f"{a['poolGrowths']} pool growths, {a['savesInPlay']} save)")
rows = [
    ("browser download, gzip, all files", f"{old_gz/1000:.1f} KB", f"{new_gz/1000:.1f} KB", ratio(old_gz, new_gz)),
    ("browser download, brotli, all files", f"{old_br/1000:.1f} KB", f"{new_br/1000:.1f} KB", ratio(old_br, new_br)),
]
for r in (1, 2):
    a, b = load[("before", r)].get("shownMedianMs", float("nan")), load[("new", r)].get("shownMedianMs", float("nan"))
    rows.append((f"cold load to the first menu frame shown, headless Chromium, median of {load[('new', r)]['runs']}, ratio {r}",
                 f"{a:.0f} ms", f"{b:.0f} ms", ratio(a, b)))
    a, b = load[("before", r)].get("shown2MedianMs", float("nan")), load[("new", r)].get("shown2MedianMs", float("nan"))
    rows.append((f"the same, to the second animation frame after it (the first surely drawn), ratio {r}",
                 f"{a:.0f} ms", f"{b:.0f} ms", ratio(a, b)))
for r in (1, 2):
    a, b = load[("before", r)]["medianMs"], load[("new", r)]["medianMs"]
    rows.append((f"cold load to the ready line, headless Chromium, median of {load[('new', r)]['runs']}, ratio {r}",
                 f"{a:.0f} ms", f"{b:.0f} ms", ratio(a, b)))
rows.append((f"desktop window: start to the first menu frame on Xvfb, median of {len(sw_new)}",
             f"{med(sw_old):.0f} ms", f"{med(sw_new):.0f} ms", ratio(med(sw_old), med(sw_new))))
rows.append(("synthesis before the first frame, desktop", f"{synth_old_ms:.1f} ms", f"{synth_new_ms:.1f} ms",
             ratio(synth_old_ms, synth_new_ms)))
rows.append(("synthesis before the first frame, wasm (one thread)*", f"{wasm_all:.1f} ms", f"{wasm_new:.1f} ms",
             ratio(wasm_all, wasm_new)))
rows.append(("logic frame, headless autoplay, median of 5", f"{med(logic['before']):.1f} µs", f"{med(logic['new']):.1f} µs",
             ratio(med(logic["before"]), med(logic["new"]))))
rows.append(("frames of steady play that allocate, from the first frame", alloc_text(alloc_old), alloc_text(alloc_new), ""))
print(f"load average (1, 5, 15 min): {os.environ['LOAD_START']} at the start, {open('/proc/loadavg').read().split()[:3]} at the end; {os.cpu_count()} cores")
print()
print("| figure | before | now | now / before |")
print("|---|---|---|---|")
for r in rows: print("| " + " | ".join(r) + " |")
print()
print(f"iostreams in the shipped wasm: {iostreams}")
print("* before: the same synthesis as the new page does, timed in the new page, where it was all before the first "
      f"frame: {wasm_new:.1f} ms at creation + {wt.get('synthesis afterFirstFrameMs', float('nan')):.1f} ms of effects and "
      f"music now spread over {wt.get('synthesis frames', 0):.0f} frames after the first")
print()
if tr_new:
    keys = list(tr_new[0].keys())
    print("Desktop window, the new build's way to the first frame (median ms of each step; '(beside)' runs on a helper):")
    print("  " + ", ".join(f"{k} {med([t[k] for t in tr_new if k in t]):.1f}" for k in keys))
for r in (1, 2):
    t = load[("new", r)]["trace"]
    if t:
        print(f"Page at ratio {r}, the new build's way to the first frame (median ms; mainAtMs is the page's clock at main):")
        print("  " + ", ".join(f"{k} {v}" for k, v in t.items()))
EOF
