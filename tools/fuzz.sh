#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, with ASan and UBSan; any finding aborts) in
# build-asan and runs every one of them for SECONDS (default 60), side by side, each from its
# seed corpus in fuzz/corpus/<target>/. Prints a table of executions per target; exits
# non-zero when any target found something (the input is kept in build-asan/fuzz-artifacts/).
# Usage: tools/fuzz.sh [SECONDS]
#        tools/fuzz.sh --replay     only runs the seed corpus through every target
set -euo pipefail
cd "$(dirname "$0")/.."
mode=run secs=60
if [ "${1:-}" = --replay ]; then mode=replay; elif [ -n "${1:-}" ]; then secs=$1; fi
[[ "$secs" =~ ^[0-9]+$ ]] || { echo "usage: tools/fuzz.sh [SECONDS] | --replay" >&2; exit 2; }

# One sanitizer tree for the unit tests and the fuzz targets (tools/test.sh builds the rest).
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBO_TESTS=ON \
  -DNIMBO_SANITIZE=ON -DNIMBO_FUZZ=ON >/dev/null
targets=()
for src in fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build build-asan --target "${targets[@]/#/fuzz_}" >/dev/null

out=build-asan/fuzz-logs
mkdir -p "$out" build-asan/fuzz-artifacts
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
pids=()
for t in "${targets[@]}"; do
  work=build-asan/fuzz-work/$t
  mkdir -p "$work"
  if [ $mode = replay ]; then
    args=(-runs=0 "fuzz/corpus/$t")
  else
    args=(-max_total_time="$secs" -timeout=10 -print_final_stats=1 "$work" "fuzz/corpus/$t")
  fi
  "build-asan/fuzz_$t" -artifact_prefix="build-asan/fuzz-artifacts/$t-" "${args[@]}" >"$out/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
printf '%-14s %8s %12s %10s %8s  %s\n' target seconds executions "exec/s" corpus result
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then result=ok; else result="FOUND (see $out/$t.log)"; failed=1; fi
  if [ $mode = replay ]; then
    runs=$(grep -o 'INITED exec/s: [0-9]*' "$out/$t.log" | head -1 || true)
    printf '%-14s %8s %12s %10s %8s  %s\n' "$t" - "$(ls "fuzz/corpus/$t" | wc -l) seeds" - - "$result"
  else
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$out/$t.log" | grep -o '[0-9]*$' || echo 0)
    units=$(ls "build-asan/fuzz-work/$t" | wc -l)
    printf '%-14s %8s %12s %10s %8s  %s\n' "$t" "$secs" "$runs" "$((runs / (secs > 0 ? secs : 1)))" "$units" "$result"
  fi
done
if [ $failed = 0 ]; then echo "fuzz: nothing found"; else echo "fuzz: a target found something"; fi
exit $failed
