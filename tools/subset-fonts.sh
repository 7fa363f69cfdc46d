#!/usr/bin/env bash
# Cuts the game's fonts down to what the game writes (Latin, Cyrillic, the punctuation, "×"
# and "—"), so the page downloads a fraction of the full faces. Usage: subset-fonts.sh OUTDIR
#
# The faces (Debian's packages: fonts-manrope, fonts-jetbrains-mono): the interface's regular
# and bold, and the monospace face of the world's code texts. The game looks for these file
# names in its font folder; one it cannot find falls back to DejaVu.
set -euo pipefail
out=$1
src=${NIMBO_FONT_ROOT:-/usr/share/fonts/truetype}
faces=(
  manrope/Manrope-SemiBold.ttf
  manrope/Manrope-ExtraBold.ttf
  jetbrains-mono/JetBrainsMono-Bold.ttf
)
mkdir -p "$out"
ranges="U+0020-007E,U+00A0-00FF,U+0400-045F,U+2010-2027,U+00D7,U+2190-2193,U+2026,U+FFFD"
for face in "${faces[@]}"; do
  from="$src/$face"
  to="$out/$(basename "$face")"
  if [ ! -s "$from" ]; then
    echo "subset-fonts: $from is missing (tools/setup.sh web installs it)" >&2
    exit 1
  fi
  if [ ! -s "$to" ] || [ "$from" -nt "$to" ] || [ "$0" -nt "$to" ]; then
    pyftsubset "$from" --unicodes="$ranges" --output-file="$to" --layout-features='kern' --no-hinting
  fi
done
# Faces of an earlier list would still be packed into the page.
for f in "$out"/*.ttf; do
  keep=0
  for face in "${faces[@]}"; do [ "$(basename "$face")" = "$(basename "$f")" ] && keep=1; done
  [ "$keep" = 1 ] || rm -f "$f"
done
