#!/usr/bin/env bash
# The render benchmark beside the build before, as a table: for each case (menu, tutorial run,
# a run a minute in; "PC" and "Mobile"; 1280x720 and 1920x1080) the two builds run one after
# the other in the same minute, so a busy machine slows both alike; then the time of each
# pass of the new frame.
#   tools/bench-render.sh BEFORE/nimbo_bench AFTER/nimbo_bench
# Build the "before" benchmark from the older commit as it is (its own bench/bench_render.cpp),
# in a build folder of its own.
set -euo pipefail
echo "load average (1, 5, 15 min) at the start: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
before=${1:?the nimbo_bench of the build before}
after=${2:?the nimbo_bench of this build}
out=$(mktemp -d)
export SDL_VIDEODRIVER=offscreen
for bm in BM_RenderMenu BM_RenderRun BM_RenderLateRun; do
  for q in 0 1; do
    for h in 720 1080; do
      f="^${bm}/${q}/${h}/"
      "$before" --benchmark_filter="$f" --benchmark_format=json >"$out/before-$bm-$q-$h.json" 2>/dev/null
      "$after" --benchmark_filter="$f" --benchmark_format=json >"$out/after-$bm-$q-$h.json" 2>/dev/null
    done
  done
done
for q in 0 1; do
  for h in 720 1080; do
    "$before" --benchmark_filter="^BM_RenderPasses/${q}/${h}/" --benchmark_format=json >"$out/passes-before-$q-$h.json" 2>/dev/null
    "$after" --benchmark_filter="^BM_RenderPasses/${q}/${h}/" --benchmark_format=json >"$out/passes-$q-$h.json" 2>/dev/null
  done
done
for a in 0/720/0 0/720/4 0/1080/0 0/1080/4; do
  "$after" --benchmark_filter="^BM_RenderAntialias/${a}/" --benchmark_format=json >"$out/aa-${a//\//-}.json" 2>/dev/null
done
for a in 0/1080/75 0/1080/50 1/1080/75 1/1080/50; do
  "$after" --benchmark_filter="^BM_RenderScaled/${a}/" --benchmark_format=json >"$out/scaled-${a//\//-}.json" 2>/dev/null
done
python3 - "$out" <<'PY'
import json, os, sys
d = sys.argv[1]
def one(path):
    with open(path) as f:
        b = json.load(f)["benchmarks"]
    return b[0] if b else None
names = {"BM_RenderMenu": "menu", "BM_RenderRun": "tutorial run", "BM_RenderLateRun": "run, a minute in"}
print("| case | level | size | frame ms before | after | ratio | all threads' CPU ms before | after | ratio | draw calls before | after | main-thread ms before | after | scale |")
print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
for bm in names:
    for q in (0, 1):
        for h in (720, 1080):
            a = one(f"{d}/before-{bm}-{q}-{h}.json"); b = one(f"{d}/after-{bm}-{q}-{h}.json")
            if not a or not b: continue
            size = f"{h * 16 // 9}x{h}"
            print(f"| {names[bm]} | {'Mobile' if q else 'PC'} | {size} | {a['real_time']:.1f} | {b['real_time']:.1f} | "
                  f"{b['real_time'] / a['real_time']:.2f} | {a['proc_cpu_ms']:.1f} | {b['proc_cpu_ms']:.1f} | "
                  f"{b['proc_cpu_ms'] / a['proc_cpu_ms']:.2f} | {a['draw_calls']:.0f} | {b['draw_calls']:.0f} | "
                  f"{a['cpu_time']:.2f} | {b['cpu_time']:.2f} | {b.get('scale', 1):.2f} |")
print()
keys = ["shadow_ms", "opaque_ms", "transparent_ms", "sprite_ms", "bloom_ms", "post_ms", "gui_ms"]
print("| a minute in, each pass ended by glFinish, ms: before / after (after / before) | " + " | ".join(k[:-3] for k in keys) + " | whole frame |")
print("|---" * (len(keys) + 2) + "|")
def cell(a, b, k):
    if a is None or k not in a: return f"{b[k]:.1f}"
    return f"{a[k]:.1f} / {b[k]:.1f} ({b[k] / a[k]:.2f})" if a[k] > 0.05 else f"{a[k]:.1f} / {b[k]:.1f}"
for q in (0, 1):
    for h in (720, 1080):
        p = one(f"{d}/passes-{q}-{h}.json")
        if not p: continue
        a = one(f"{d}/passes-before-{q}-{h}.json")
        p["frame"] = p["real_time"]
        if a: a["frame"] = a["real_time"]
        print(f"| {'Mobile' if q else 'PC'} {h * 16 // 9}x{h} | " + " | ".join(cell(a, p, k) for k in keys + ["frame"]) + " |")
print()
print("| antialiasing, \"PC\", a minute in | size | frame ms | all threads' CPU ms |")
print("|---|---|---|---|")
for h in (720, 1080):
    for ms in (0, 4):
        p = one(f"{d}/aa-0-{h}-{ms}.json")
        if not p: continue
        print(f"| {'FXAA (post filter)' if ms == 0 else '4x multisampling, no filter'} | {h * 16 // 9}x{h} | {p['real_time']:.1f} | {p['proc_cpu_ms']:.1f} |")
print()
print("| a minute in at 1920x1080, fixed scale | level | frame ms | all threads' CPU ms | target |")
print("|---|---|---|---|---|")
for q in (0, 1):
    for pc in (75, 50):
        p = one(f"{d}/scaled-{q}-1080-{pc}.json")
        if not p: continue
        print(f"| {pc / 100:.2f} | {'Mobile' if q else 'PC'} | {p['real_time']:.1f} | {p['proc_cpu_ms']:.1f} | {round(1920 * pc / 100)}x{round(1080 * pc / 100)} |")
PY
echo
echo "load average (1, 5, 15 min) at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$out"
