#!/usr/bin/env bash
# The installed game: `cmake --install` into a temporary root puts in the binary, the desktop
# entry, the icons at every size of the hicolor theme and the AppStream metainfo (each checked
# by its validator where one is installed), and the game run from there, headless, plays and
# finds its fonts. Then the Debian package made by CPack from the same build: its declared
# dependencies, and its game unpacked and run the same way.
set -euo pipefail
nimbo=$1
build=$(cd "$(dirname "$nimbo")" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "install: FAIL: $*"; exit 1; }

DESTDIR="$root/dest" cmake --install "$build" --prefix /usr >"$root/install.log" 2>&1 || { cat "$root/install.log"; fail "cmake --install"; }
dest=$root/dest/usr
[ -x "$dest/bin/nimbo" ] || fail "no binary"
desktop=$dest/share/applications/org.nimbo.Nimbo.desktop
metainfo=$dest/share/metainfo/org.nimbo.Nimbo.metainfo.xml
[ -f "$desktop" ] || fail "no desktop entry"
[ -f "$metainfo" ] || fail "no metainfo"
grep -q '^Icon=nimbo$' "$desktop" || fail "the desktop entry names another icon"
grep -q '^Exec=nimbo$' "$desktop" || fail "the desktop entry runs something else"
# Every size is a square RGBA PNG of that size, with a clear corner and a painted middle.
for size in 16 22 24 32 48 64 128 256 512; do
  png=$dest/share/icons/hicolor/${size}x${size}/apps/nimbo.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  python3 - "$png" "$size" <<'PY' || fail "the ${size}x${size} icon is not a ${size}x${size} RGBA PNG"
import struct, sys
data = open(sys.argv[1], 'rb').read()
size = int(sys.argv[2])
assert data[:8] == b'\x89PNG\r\n\x1a\n'
assert struct.unpack('>IIBB', data[16:26]) == (size, size, 8, 6)
PY
  if command -v convert >/dev/null; then
    read -r corner middle <<<"$(convert "$png" -format '%[fx:int(255*p{0,0}.a)] %[fx:int(255*p{'$((size / 2))','$((size / 2))'}.a)]' info:)"
    [ "$corner" = 0 ] && [ "$middle" = 255 ] || fail "the ${size}x${size} icon: corner alpha $corner, middle $middle"
  fi
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
  echo "install: no desktop-file-validate, not validated"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >"$root/as.log" 2>&1 || { cat "$root/as.log"; fail "appstreamcli validate"; }
else
  echo "install: no appstreamcli, not validated"
fi

# The installed game plays headless and finds its fonts.
# A player past the tutorial starts a run and does not steer: it ends within the session.
printf '5 game play\n' >"$root/script.txt"
play() {  # play BINARY TAG [ARGS...]
  local bin=$1 tag=$2
  shift 2
  mkdir -p "$root/data_$tag"
  echo '{"orvane_save":"{\"tutorialDone\":true}"}' >"$root/data_$tag/prefs.json"
  "$bin" --headless --frames 2400 --seed 7 --input "$root/script.txt" --data-dir "$root/data_$tag" "$@" \
    >"$root/$tag.out" 2>"$root/$tag.err" || { cat "$root/$tag.err"; fail "$tag: the game failed"; }
  grep -q '"run":1' "$root/$tag.out" || { cat "$root/$tag.err"; fail "$tag: no run finished"; }
}
play "$dest/bin/nimbo" installed
if grep -q "cannot read the font" "$root/installed.err"; then cat "$root/installed.err"; fail "the installed game found no fonts"; fi
# Which faces it reads, and that each comes from a package the game's package depends on.
fonts_from_packages() {  # fonts_from_packages BINARY TAG
  command -v strace >/dev/null && command -v dpkg >/dev/null || { echo "install: no strace, the faces read are not listed"; return 0; }
  strace -f -e trace=openat -o "$root/$2.trace" "$1" --headless --frames 30 --data-dir "$root/data_trace" >/dev/null 2>&1 ||
    { echo "install: strace cannot trace here"; return 0; }
  local faces
  faces=$(grep -v ENOENT "$root/$2.trace" | grep -o '"[^"]*\.ttf"' | tr -d '"' | sort -u)
  [ -n "$faces" ] || fail "$2: the game read no font at all"
  echo "install: $2 game reads:" $faces
  for f in $faces; do
    pkg=$(dpkg -S "$f" 2>/dev/null | cut -d: -f1 | head -1)
    [ -n "$pkg" ] || fail "$f belongs to no Debian package"
    grep -qw -- "$pkg" <<<"$depends" || fail "$f comes from $pkg, which the package does not depend on ($depends)"
  done
}
echo "install: installed game: $(grep '"run":1' "$root/installed.out") $(tail -1 "$root/installed.err")"

# The Debian package from this build.
if command -v dpkg-deb >/dev/null; then
  (cd "$root" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$root/pkg" >"$root/cpack.log" 2>&1) || { cat "$root/cpack.log"; fail "cpack"; }
  deb=$(ls "$root"/pkg/nimbo_*.deb)
  depends=$(dpkg-deb --field "$deb" Depends)
  for need in libsdl2-2.0-0 libgles2 libegl1 fonts-dejavu-core; do
    echo "$depends" | grep -q "$need" || fail "the package does not depend on $need: $depends"
  done
  fonts_from_packages "$dest/bin/nimbo" installed
  dpkg-deb --contents "$deb" >"$root/contents"
  grep -q "./usr/bin/nimbo$" "$root/contents" || fail "the package has no /usr/bin/nimbo"
  dpkg-deb -x "$deb" "$root/unpacked"
  play "$root/unpacked/usr/bin/nimbo" packaged
  if grep -q "cannot read the font" "$root/packaged.err"; then fail "the packaged game found no fonts"; fi
  fonts_from_packages "$root/unpacked/usr/bin/nimbo" packaged
  echo "install: package $(basename "$deb"), $(du -k "$deb" | cut -f1) KB, $(grep -vc '/$' "$root/contents") files"
else
  echo "install: no dpkg-deb, no package"
fi
echo "install: ok"
