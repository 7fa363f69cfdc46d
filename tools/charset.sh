#!/usr/bin/env bash
# Writes every character the game can show to OUTFILE, one line of UTF-8. The list comes
# from the game itself (tools/charset/print_charset.cpp), built for the host in build-host/.
# Usage: charset.sh OUTFILE
set -euo pipefail
out=$1
root="$(cd "$(dirname "$0")/.." && pwd)"
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f "$root/build-host/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/build-host" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DNIMBO_TESTS=OFF >/dev/null
fi
cmake --build "$root/build-host" --target nimbo_charset -j"$(nproc)" >/dev/null
mkdir -p "$(dirname "$out")"
"$root/build-host/nimbo_charset" >"$out.tmp"
mv "$out.tmp" "$out"
