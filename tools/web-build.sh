#!/usr/bin/env bash
# Builds the browser version into build-web/ (nimbo.js, nimbo.wasm with the fonts inside) and copies
# the page shell and the test portal beside it. Serve that folder and open index.html. Every file the page
# downloads also gets a .gz and a .br beside it, for servers that send those as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh web
export NODE_PATH=/usr/share/nodejs

# The fonts are cut down to the characters the game can show, which the game itself lists
# (tools/charset.sh builds the small host tool that prints them).
bash tools/charset.sh build-web/charset
bash tools/subset-fonts.sh build-web/fonts build-web/charset

# Closure minifies the JavaScript glue; the version emscripten 3.1.6 was made with comes
# from npm. Without it the build still works, only larger.
closure=OFF
if [ ! -x tools/closure/node_modules/.bin/google-closure-compiler ]; then
  (cd tools/closure && npm ci --no-audit --no-fund --loglevel=error) || echo "web-build: no Closure compiler, the glue stays unminified"
fi
if [ -x tools/closure/node_modules/.bin/google-closure-compiler ]; then
  export EM_CLOSURE_COMPILER="$PWD/tools/closure/node_modules/.bin/google-closure-compiler"
  closure=ON
fi

# Whatever the build no longer makes must not linger beside what it makes.
rm -f build-web/nimbo.data build-web/nimbo.data.gz build-web/nimbo.data.br
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DNIMBO_TESTS=OFF -DNIMBO_WEB_FONTS="$PWD/build-web/fonts" \
  -DNIMBO_WEB_CLOSURE=$closure >/dev/null
cmake --build build-web --target nimbo_web -j"$(nproc)"
# The page's icon, painted by the game at 64 px and put into the page itself, so the upload
# stays four files and the browser never asks for /favicon.ico.
cmake --build build-host --target nimbo_icon -j"$(nproc)" >/dev/null
build-host/nimbo_icon build-web/icon-64.png 64
python3 - build-web/icon-64.png web/index.html build-web/index.html <<'PY'
import base64, sys
icon, src, dst = sys.argv[1:]
url = "data:image/png;base64," + base64.b64encode(open(icon, "rb").read()).decode()
page = open(src, encoding="utf-8").read()
marker = 'id="nimbo-icon" href="data:,"'
assert marker in page, "the page declares no icon to fill in"
open(dst, "w", encoding="utf-8").write(page.replace(marker, 'id="nimbo-icon" href="' + url + '"'))
PY
cp web/portal.html build-web/portal.html

for f in build-web/index.html build-web/nimbo.js build-web/nimbo.wasm build-web/nimbo.data; do
  [ -f "$f" ] || continue
  gzip -9 -n -k -f "$f"
  brotli -q 11 -k -f "$f"
done
