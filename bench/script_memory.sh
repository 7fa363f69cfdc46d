#!/usr/bin/env bash
# What an input script costs in memory: the peak resident size of a short headless run with a
# script of about 16 MiB (one short event a line) over the same run with an empty script, for
# each binary given, side by side, with the machine's load beside the figures.
# Usage: bench/script_memory.sh NIMBO [NIMBO_BEFORE]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/script_memory.sh NIMBO [NIMBO_BEFORE]" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/empty.txt"
# 16 MiB less a little, under the reader's cap: taps spread over the frames.
python3 - "$work/big.txt" <<'PY'
import sys
cap = (16 << 20) - 64
with open(sys.argv[1], "w") as f:
    n, size = 0, 0
    while True:
        line = "%d key tap A\n" % (n // 4)
        if size + len(line) > cap: break
        f.write(line); size += len(line); n += 1
PY
size=$(stat -c %s "$work/big.txt")
peak() {  # the child's peak resident size, in KiB
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}
echo "load: $(uptime)"
printf '%-40s %12s %12s %10s\n' binary "empty KiB" "16 MiB KiB" "x size"
for bin in "$@"; do
  e=$(peak "$bin" --headless --frames 1 --data-dir "$work/save" --input "$work/empty.txt")
  b=$(peak "$bin" --headless --frames 1 --data-dir "$work/save" --input "$work/big.txt")
  printf '%-40s %12s %12s %10s\n' "$bin" "$e" "$b" "$(python3 -c "print(round(($b - $e) * 1024 / $size, 2))")"
done
