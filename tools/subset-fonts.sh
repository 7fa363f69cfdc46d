#!/usr/bin/env bash
# Cuts the game's fonts down to the characters the game can show, so the page downloads a
# fraction of the full faces. CHARSET is what tools/charset.sh wrote: a folder with each
# face's own list (FACE.txt) and all.txt for a face it has no list for, or one file for all.
# The atlas still grows for anything else; a character outside the list draws as the empty box.
# Usage: subset-fonts.sh OUTDIR CHARSET
#
# The faces (Debian's packages: fonts-manrope, fonts-jetbrains-mono): the interface's regular
# and bold, and the monospace face of the world's code texts. The game looks for these file
# names in its font folder; one it cannot find falls back to DejaVu.
set -euo pipefail
out=$1
charset=$2
src=${NIMBO_FONT_ROOT:-/usr/share/fonts/truetype}
faces=(
  manrope/Manrope-SemiBold.ttf
  manrope/Manrope-ExtraBold.ttf
  jetbrains-mono/JetBrainsMono-Bold.ttf
)
mkdir -p "$out"
for face in "${faces[@]}"; do
  from="$src/$face"
  to="$out/$(basename "$face")"
  if [ ! -s "$from" ]; then
    echo "subset-fonts: $from is missing (tools/setup.sh web installs it)" >&2
    exit 1
  fi
  list=$charset
  if [ -d "$charset" ]; then
    list="$charset/$(basename "$face").txt"
    [ -s "$list" ] || list="$charset/all.txt"
  fi
  if [ ! -s "$to" ] || [ "$from" -nt "$to" ] || [ "$0" -nt "$to" ] || [ "$list" -nt "$to" ]; then
    pyftsubset "$from" --text-file="$list" --output-file="$to" --layout-features='kern' --no-hinting
  fi
done
# Faces of an earlier list would still be packed into the page.
for f in "$out"/*.ttf; do
  keep=0
  for face in "${faces[@]}"; do [ "$(basename "$face")" = "$(basename "$f")" ] && keep=1; done
  [ "$keep" = 1 ] || rm -f "$f"
done
