#!/usr/bin/env bash
# Lists the characters the game can show into OUTDIR: all.txt, and FACE.txt for each face the
# game loads (the characters drawn in that face), one line of UTF-8 each. The lists come from
# the game itself (tools/charset/print_charset.cpp), built for the host in build-host/.
# Usage: charset.sh OUTDIR
set -euo pipefail
out=$1
root="$(cd "$(dirname "$0")/.." && pwd)"
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f "$root/build-host/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/build-host" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DNIMBO_TESTS=OFF >/dev/null
fi
cmake --build "$root/build-host" --target nimbo_charset -j"$(nproc)" >/dev/null
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
"$root/build-host/nimbo_charset" "$out.tmp"
rm -rf "$out"
mv "$out.tmp" "$out"
