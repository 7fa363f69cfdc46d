#!/usr/bin/env bash
# The layers hold in the build itself. An engine file that names a game header does not
# compile against the engine's include view (the header is simply not there), while one that
# names only engine headers does; and the configure-time check of the sources refuses the
# includes a view cannot stop: a relative climb out of a folder, or SDL above the backends.
set -euo pipefail
nimbo=$1 src=$2
view=$(dirname "$nimbo")/include-view/nimbo_engine
cxx=${CXX:-c++}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
[ -d "$view/engine" ]

printf '#include "engine/scene.h"\nint main() { return 0; }\n' >"$dir/fine.cpp"
"$cxx" -std=c++20 -fsyntax-only -I"$view" "$dir/fine.cpp"

printf '#include "engine/scene.h"\n#include "game/rules/game_manager.h"\nint main() { return 0; }\n' >"$dir/wrong.cpp"
if "$cxx" -std=c++20 -fsyntax-only -I"$view" "$dir/wrong.cpp" 2>"$dir/err"; then
  echo "an engine file could include the game"; exit 1
fi
grep -q 'game/rules/game_manager.h' "$dir/err"

# The source check: today's tree is clean, and a tree with each kind of wrong include is not.
cmake -DNIMBO_LAYERS_ROOT="$src" -P "$src/cmake/layers.cmake"
for bad in 'src/engine/bad.cpp:#include "../game/rules/game_manager.h"' \
           'src/engine/bad.cpp:#include "game/rules/game_manager.h"' \
           'src/game/bad.cpp:#include <SDL.h>' \
           'src/scene/bad.cpp:#include <GLES3/gl3.h>' \
           'src/engine/bad.cpp:#include <emscripten.h>' \
           'src/platform/gl/bad.cpp:#include "game/rules/game_manager.h"'; do
  file=${bad%%:*} line=${bad#*:}
  rm -rf "$dir/tree"; mkdir -p "$dir/tree/$(dirname "$file")"
  echo "$line" >"$dir/tree/$file"
  if cmake -DNIMBO_LAYERS_ROOT="$dir/tree" -P "$src/cmake/layers.cmake" 2>"$dir/err"; then
    echo "the layer check let through $file: $line"; exit 1
  fi
  grep -q "$file" "$dir/err"
done
echo ok
