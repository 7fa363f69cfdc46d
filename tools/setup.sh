#!/usr/bin/env bash
# Installs whatever the build and the tests need that this Debian 12 machine lacks.
# Usage: tools/setup.sh [build|test|web]
set -euo pipefail
want=${1:-test}
pkgs=(cmake ninja-build g++ pkgconf libsdl2-dev libstb-dev libglm-dev libgles-dev libegl-dev
      libgl1-mesa-dri fonts-dejavu-core fonts-manrope fonts-jetbrains-mono dpkg-dev)
if [ "$want" = test ] || [ "$want" = web ]; then
  pkgs+=(libgtest-dev libbenchmark-dev xvfb xdotool imagemagick sox x11-utils desktop-file-utils appstream strace)
  # The sanitizer and fuzzing build (tools/fuzz.sh): clang with its libFuzzer and sanitizer runtimes.
  pkgs+=(clang libclang-rt-14-dev)
fi
if [ "$want" = web ]; then
  pkgs+=(emscripten chromium nodejs fonttools brotli wabt)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
