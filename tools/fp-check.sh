#!/usr/bin/env bash
# Shows that floating-point contraction is pinned: builds the game for this CPU
# (-march=native) and portably, exports every synthesised sound from both, and compares the
# files byte for byte. With CONTRACT=fast the native build fuses again, to show the difference.
# Usage: tools/fp-check.sh            (expects: identical)
#        CONTRACT=fast tools/fp-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-8}
for kind in portable native; do
  flags="" contract=off
  [ $kind = native ] && flags="-march=native" && contract=${CONTRACT:-off}
  cmake -S . -B build-fp-$kind -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBO_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DNIMBO_FP_CONTRACT=$contract >/dev/null
  cmake --build build-fp-$kind -j"$jobs" --target nimbo >/dev/null
  rm -rf build-fp-$kind/sounds
  build-fp-$kind/nimbo --export-sounds build-fp-$kind/sounds >/dev/null
done
same=0 differ=0
for f in build-fp-portable/sounds/*.wav; do
  if cmp -s "$f" "build-fp-native/sounds/$(basename "$f")"; then same=$((same + 1)); else differ=$((differ + 1)); echo "differs: $(basename "$f")"; fi
done
echo "fp-check: -march=native with contraction ${CONTRACT:-off}, $same clips identical, $differ differ"
[ $differ -eq 0 ]
