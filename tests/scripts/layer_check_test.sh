#!/usr/bin/env bash
# cmake/check_layer_includes.cmake on a small tree of its own: each kind of stray include is
# named, and what each layer may include passes.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

put() { mkdir -p "$work/$(dirname "$1")"; printf '%s\n' "$2" >"$work/$1"; }
# CMake wraps its message: one line, single spaces.
check() { cmake -DROOT="$work" -P "$here/cmake/check_layer_includes.cmake" 2>&1 | tr -s " \n" "  "; return "${PIPESTATUS[0]}"; }

# Allowed: the backends' own libraries, a layer on the one below it, the program on the backend.
put platform/sdl/Window.cpp '#include <SDL.h>'
put platform/web/Page.cpp '#include <emscripten.h>
#include <emscripten/fetch.h>'
put platform/net/Http.cpp '#include <curl/curl.h>'
put game/Balloon.cpp '#include "platform/net/Http.h"'
put menus/Level.cpp '#include "game/Balloon.h"'
put app/main.cpp '#include "platform/sdl/Window.h"
#include "game/Balloon.h"'
out=$(check) || fail "a clean tree is refused: $out"

# One of each fault.
put game/Score.cpp '#include <emscripten.h>'
put platform/sdl/Open.cpp '  #  include <emscripten/html5.h>'
put menus/Title.cpp '#include "SDL2/SDL_image.h"'
put game/Save.cpp '#include <sqlite3.h>'
put platform/object/Up.h '#include "game/Balloon.h"'
put scenes/Build.cpp '#include "platform/sdl/Window.h"'
put game/Gate.cpp '#include "menus/Level.h"'
if out=$(check); then fail "faults pass: $out"; fi
for expected in "game/Score.cpp: #include <emscripten.h> (emscripten outside the browser backend)" \
                "platform/sdl/Open.cpp:" "menus/Title.cpp:" "game/Save.cpp:" "platform/object/Up.h: game/Balloon.h" \
                "scenes/Build.cpp: platform/sdl/Window.h" "game/Gate.cpp: menus/Level.h"; do
  grep -qF "$expected" <<<"$out" || fail "not named: $expected in $out"
done
for allowed in platform/web/Page.cpp platform/net/Http.cpp game/Balloon.cpp menus/Level.cpp app/main.cpp; do
  if grep -qF "$allowed" <<<"$out"; then fail "named though allowed: $allowed"; fi
done
# Programs above every layer (ABOVE, the fuzz targets) may include any layer, never the libraries.
above=$(mktemp -d)
trap 'rm -rf "$work" "$above"' EXIT
mkdir "$above/src"
printf '%s\n' '#include "platform/sdl/Window.h"' '#include "app/main.h"' >"$above/Ok.cpp"
printf '%s\n' '#include <zip.h>' >"$above/Raw.cpp"
printf '%s\n' '#include <SDL2/SDL.h>' >"$above/Window.h"
if out=$(cmake -DROOT="$above/src" -DABOVE="$above" -P "$here/cmake/check_layer_includes.cmake" 2>&1 | tr -s " \n" "  "); then
  fail "a library included above the layers passes: $out"
fi
for expected in "$above/Raw.cpp:" "$above/Window.h:"; do
  grep -qF "$expected" <<<"$out" || fail "not named: $expected in $out"
done
if grep -qF "$above/Ok.cpp" <<<"$out"; then fail "named though allowed: $above/Ok.cpp"; fi
echo "each stray include is named"
