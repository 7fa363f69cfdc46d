#!/usr/bin/env bash
# Cuts Debian's DejaVu fonts down to the characters the game can show (CHARSET, one line of
# UTF-8 from tools/charset.sh), so the page downloads a fraction of the full faces. The atlas
# still grows for anything else; a character outside the list draws as the empty box.
# Usage: subset-fonts.sh OUTDIR CHARSET
set -euo pipefail
out=$1
charset=$2
src=${NIMBO_FONT_DIR:-/usr/share/fonts/truetype/dejavu}
mkdir -p "$out"
for face in DejaVuSans DejaVuSans-Bold; do
  if [ ! -s "$out/$face.ttf" ] || [ "$src/$face.ttf" -nt "$out/$face.ttf" ] || [ "$charset" -nt "$out/$face.ttf" ]; then
    pyftsubset "$src/$face.ttf" --text-file="$charset" --output-file="$out/$face.ttf" --layout-features='kern' --no-hinting
  fi
done
