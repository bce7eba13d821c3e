#!/usr/bin/env bash
# Installs the Debian packages Skypop needs. Safe to run again.
#   scripts/install-deps.sh          what building and playing need
#   scripts/install-deps.sh --test   that, and what the tests and benchmarks add
set -euo pipefail
# Compilers and libraries, the fonts the game draws its text with, the icon's drawing at build
# time (rsvg-convert), the web site's font cut to the game's characters (pyftsubset), its
# precompressed copies (zopfli, brotli), and Python for the demo ad service that play.sh starts.
play=(cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libcurl4-openssl-dev libzip-dev nlohmann-json3-dev libsqlite3-dev
  fonts-dejavu-core fonts-droid-fallback fonts-symbola
  librsvg2-bin fonttools zopfli brotli ca-certificates python3)
# The clang build (Debian's own version of clang) and its sanitizer runtimes, the test and benchmark libraries, a virtual
# display and what drives it, the reference programs of the benchmarks, the tools that check
# the package and the desktop files, and nginx with its brotli_static module and a load
# generator (the site and catalogues served as in production).
test=(clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool libsdl2-tests unzip time
  dpkg-dev desktop-file-utils appstream lintian
  nginx libnginx-mod-http-brotli-static wrk chromium)
packages=("${play[@]}")
case ${1:-} in
  --test) packages+=("${test[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
