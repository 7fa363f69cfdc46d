#!/usr/bin/env bash
# Makes the upload package for the games portal: one zip with the page, the script and the
# wasm (the fonts are inside the wasm), plus nimbo.wasm.js, a copy of the wasm that the page
# loads only where fetching the wasm is refused (a sandboxed frame with an opaque origin).
# Every path in it is relative, so it runs from any sub-path. Prints each file's size raw,
# gzip and brotli, and the zip's path as the last line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/web-build.sh >&2
out=build-web/package
rm -rf "$out"
mkdir -p "$out"
cp build-web/index.html build-web/nimbo.js build-web/nimbo.wasm "$out/"
python3 - "$out" <<'PY'
import base64, sys
out = sys.argv[1]
data = open(f"{out}/nimbo.wasm", "rb").read()
with open(f"{out}/nimbo.wasm.js", "w") as f:
    f.write('self.nimboWasmBase64="' + base64.b64encode(data).decode() + '";\n')
PY

# Nothing may point off the package's own folder: no absolute paths, no other origins.
if grep -nE '(src|href)="(/|https?:|//)' "$out/index.html" >&2; then
  echo "web-package: index.html points outside its own folder" >&2
  exit 1
fi

zip=$PWD/build-web/nimbo-portal.zip
python3 - "$out" "$zip" <<'PY'
import os, sys, zipfile
out, zpath = sys.argv[1], sys.argv[2]
if os.path.exists(zpath):
    os.remove(zpath)
with zipfile.ZipFile(zpath, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for name in sorted(os.listdir(out)):
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        z.writestr(info, open(os.path.join(out, name), "rb").read())
PY

size() { wc -c < "$1" | tr -d ' '; }
gz() { gzip -9 -c "$1" | wc -c | tr -d ' '; }
br() { brotli -q 11 -c "$1" | wc -c | tr -d ' '; }
printf '%-16s %10s %10s %10s\n' file raw gzip brotli
tr=0; tg=0; tb=0
for f in index.html nimbo.js nimbo.wasm nimbo.wasm.js; do
  r=$(size "$out/$f"); g=$(gz "$out/$f"); b=$(br "$out/$f")
  printf '%-16s %10d %10d %10d\n' "$f" "$r" "$g" "$b"
  if [ "$f" != nimbo.wasm.js ]; then tr=$((tr + r)); tg=$((tg + g)); tb=$((tb + b)); fi
done
printf '%-16s %10d %10d %10d\n' "download" "$tr" "$tg" "$tb"
echo "(download: what a page that may fetch loads; nimbo.wasm.js only where the fetch is refused)"
printf '%-16s %10d\n' "zip" "$(size "$zip")"
echo "$zip"
