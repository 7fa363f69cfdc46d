#!/usr/bin/env bash
# Cuts Debian's DejaVu fonts down to what the game writes (Latin, Cyrillic, the punctuation,
# "×" and "—"), so the page downloads a fraction of the full faces. Usage: subset-fonts.sh OUTDIR
set -euo pipefail
out=$1
src=${NIMBO_FONT_DIR:-/usr/share/fonts/truetype/dejavu}
mkdir -p "$out"
ranges="U+0020-007E,U+00A0-00FF,U+0400-045F,U+2010-2027,U+00D7,U+2190-2193,U+2026,U+FFFD"
for face in DejaVuSans DejaVuSans-Bold; do
  if [ ! -s "$out/$face.ttf" ] || [ "$src/$face.ttf" -nt "$out/$face.ttf" ]; then
    pyftsubset "$src/$face.ttf" --unicodes="$ranges" --output-file="$out/$face.ttf" --layout-features='kern' --no-hinting
  fi
done
