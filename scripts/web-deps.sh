#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, SDL2_image, SDL2_ttf with freetype,
# SDL2_mixer, zlib, libzip, SQLite, and nlohmann/json's header; Google Benchmark for the engine's
# benchmark) with Debian's emscripten from
# Debian's own source packages, into a cache outside the clone:
#
#   ${XDG_CACHE_HOME:-~/.cache}/skypop/web-KEY
#
# Each source package is taken at the newest version that apt offers for Debian 12 in the
# series named below: Debian's archive keeps only the newest point release of a package, so a
# pinned +deb12uN would stop being fetchable at the next one. KEY is a hash of this file and of
# the versions resolved, so a new point release builds afresh once and a second run does
# nothing; the versions built are written to versions.txt in the folder and said on stderr.
# Safe to run again and to run twice at once (the second waits for the first). Prints the
# folder on stdout; progress goes to stderr.
#
#   scripts/web-deps.sh            install what is missing, build if needed, print the folder
#   scripts/web-deps.sh --prefix   only print the folder (empty and status 1 when not built)
#   scripts/web-deps.sh --resolve  only print the versions it would build, then the folder;
#                                  installs and fetches nothing
#
# SKYPOP_APT_CACHE names another apt-cache (the tests give it a stand-in's answers).
set -euo pipefail

emscripten_version=3.1.6~dfsg-5
json_version=3.11.2-2
# Debian 12 source packages: name=the release's version. The newest version apt knows of that
# is at least this one and keeps its upstream major.minor is built (a point release or security
# fix of it, never another upstream series); SDL2 2.26 is what the code needs at least.
sources=(
  libsdl2=2.26.5+dfsg-1
  libsdl2-image=2.6.3+dfsg-1
  libsdl2-ttf=2.20.1+dfsg-2
  libsdl2-mixer=2.6.2+dfsg-2
  freetype=2.12.1+dfsg-5
  zlib=1:1.2.13.dfsg-1
  libzip=1.7.3-1
  sqlite3=3.40.1-2
  benchmark=1.7.1-1
)
apt_cache=${SKYPOP_APT_CACHE:-apt-cache}

# The upstream major.minor of a Debian version: 1:1.2.13.dfsg-1 -> 1.2, 2.26.5+dfsg-1 -> 2.26.
series() { local v=${1#*:}; v=${v%-*}; echo "$v" | sed -E 's/^([0-9]+\.[0-9]+).*/\1/'; }
# resolve NAME RELEASE-VERSION: the version to build, or nothing.
resolve() {
  local name=$1 base=$2 best="" v
  while read -r v; do
    [ -n "$v" ] || continue
    dpkg --compare-versions "$v" ge "$base" || continue
    [ "$(series "$v")" = "$(series "$base")" ] || continue
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done < <("$apt_cache" showsrc "$name" 2>/dev/null | awk -v n="$name" '/^Package: /{p=$2} /^Version: /{if (p==n) print $2}')
  echo "$best"
}
# Fills resolved[] with name=version, or says which package apt offers no usable version of.
resolve_all() {
  local s v bad=()
  resolved=()
  for s in "${sources[@]}"; do
    v=$(resolve "${s%%=*}" "${s#*=}")
    if [ -n "$v" ]; then resolved+=("${s%%=*}=$v"); else bad+=("${s%%=*} (${s#*=} or a later $(series "${s#*=}").x)"); fi
  done
  ((${#bad[@]} == 0)) && return 0
  say "apt offers no Debian 12 source of: ${bad[*]}"
  return 1
}

here=$(cd "$(dirname "$0")" && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/skypop
say() { echo "web-deps: $*" >&2; }
# Sets key and prefix from this file and the versions resolved.
locate() {
  key=$( { cat "$here/web-deps.sh"; printf '%s\n' "${resolved[@]}"; } | sha256sum | cut -c1-16)
  prefix=$cache/web-$key
}

case ${1:-} in
  --prefix)
    resolve_all 2>/dev/null || exit 1
    locate
    [ -f "$prefix/.complete" ] && echo "$prefix" && exit 0
    exit 1 ;;
  --resolve)
    resolve_all || exit 1
    locate
    printf '%s\n' "${resolved[@]}"
    echo "$prefix"
    exit 0 ;;
  "") ;;
  *) echo "usage: $0 [--prefix|--resolve]" >&2; exit 2 ;;
esac
sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"

# Tools: emscripten itself, dpkg-dev for apt-get source, tcl for SQLite's amalgamation.
packages=("emscripten=$emscripten_version" "nlohmann-json3-dev=$json_version" dpkg-dev tcl cmake ninja-build make
  pkg-config python3 nodejs ca-certificates)
missing=()
for p in "${packages[@]}"; do
  have=$(dpkg-query -W -f='${Status} ${Version}' "${p%%=*}" 2>/dev/null || true)
  case "$p" in
    *=*) [ "$have" = "install ok installed ${p#*=}" ] || missing+=("$p") ;;
    *) [[ "$have" == "install ok installed "* ]] || missing+=("$p") ;;
  esac
done
if ((${#missing[@]})); then
  say "installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
# apt-get source needs a deb-src line: add one for Debian 12 when apt knows no SDL2 source.
source_known() { [ -n "$(resolve libsdl2 "${sources[0]#*=}")" ]; }
if ! source_known; then
  say "adding a deb-src line for Debian 12"
  $sudo tee /etc/apt/sources.list.d/skypop-deb-src.sources >/dev/null <<'EOF2'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF2
  $sudo apt-get update -qq
  source_known || { say "Debian's source archive has no libsdl2 ${sources[0]#*=} or later 2.26.x"; exit 1; }
fi
resolve_all || exit 1
locate
say "versions: ${resolved[*]}"
# A cache kept from another machine still needs the toolchain above.
[ -f "$prefix/.complete" ] && echo "$prefix" && exit 0

mkdir -p "$cache"
exec 9>"$cache/web-$key.lock"
flock 9
[ -f "$prefix/.complete" ] && echo "$prefix" && exit 0

started=$(date +%s)
rm -rf "$prefix"
work=$(mktemp -d "$cache/web-$key.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$prefix/include" "$prefix/lib" "$work/src" "$work/build" "$work/log"
S=$work/src B=$work/build L=$work/log P=$prefix
jobs=$(nproc)

say "fetching ${resolved[*]}"
for s in "${resolved[@]}"; do
  (cd "$S" && apt-get source -qq "$s" >>"$L/sources.log" 2>&1) \
    || { tail -5 "$L/sources.log" >&2; say "the source package ${s%%=*} (version ${s#*=}) could not be fetched"; exit 1; }
done
src() { find "$S" -maxdepth 1 -mindepth 1 -type d -name "$1" | head -1; }

# Debian's emscripten finds its JavaScript modules through NODE_PATH; the configure checks run
# their test programs under Node, whose built-in fetch would shadow emscripten's file loading.
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch
# The C libraries are built for size (-Oz): a phone downloads all of them before the first
# frame. SDL_image alone is built for speed (below).
cflags="-Oz -DNDEBUG"
cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=$cflags" -DBUILD_SHARED_LIBS=OFF
  "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch"
  "-DCMAKE_INSTALL_PREFIX=$P" "-DCMAKE_FIND_ROOT_PATH=$P" "-DCMAKE_PREFIX_PATH=$P")

# step NAME SOURCE-DIR CMAKE-ARGS...: configure, build and install one library, timing each part.
step() {
  local n=$1 dir=$2 t0 t1 t2; shift 2
  t0=$(date +%s)
  emcmake cmake -S "$dir" -B "$B/$n" "${cmake_common[@]}" "$@" >"$L/$n.log" 2>&1 || { say "$n: configure failed"; tail -30 "$L/$n.log" >&2; return 1; }
  t1=$(date +%s)
  { cmake --build "$B/$n" -j "$jobs" && cmake --install "$B/$n"; } >>"$L/$n.log" 2>&1 || { say "$n: build failed"; tail -30 "$L/$n.log" >&2; return 1; }
  t2=$(date +%s)
  say "$n: configure $((t1 - t0)) s, build $((t2 - t1)) s"
}

zlib() {
  local t0; t0=$(date +%s)
  (cd "$(src 'zlib-*')" && CFLAGS=$cflags emconfigure ./configure --static --prefix="$P" && emmake make -j "$jobs" libz.a && emmake make install-libs \
    && cp zlib.h zconf.h "$P/include/") >"$L/zlib.log" 2>&1 || { say "zlib failed"; tail -30 "$L/zlib.log" >&2; return 1; }
  say "zlib: $(($(date +%s) - t0)) s"
}

# SQLite's source tree makes its one-file amalgamation with a host configure and tclsh; the
# browser has one thread and no loadable extensions. Left out besides, none of which the settings
# file uses (it keeps its journal modes, WAL included, its integrity check and table_info): the
# options SQLite names as safe to leave out of the amalgamation, that change neither the SQL it
# parses nor the file it writes.
sqlite_omit=(-DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_MAX_EXPR_DEPTH=0 -DSQLITE_OMIT_DECLTYPE -DSQLITE_OMIT_DEPRECATED
  -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_JSON -DSQLITE_OMIT_COMPLETE
  -DSQLITE_OMIT_GET_TABLE -DSQLITE_OMIT_AUTHORIZATION -DSQLITE_OMIT_COMPILEOPTION_DIAGS -DSQLITE_OMIT_INCRBLOB
  -DSQLITE_OMIT_DESERIALIZE)
sqlite() {
  local t0; t0=$(date +%s)
  mkdir -p "$B/sqlite"
  (cd "$B/sqlite" && "$(src 'sqlite3-*')/configure" && make sqlite3.c \
    && emcc $cflags -c sqlite3.c -o sqlite3.o -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 "${sqlite_omit[@]}" \
    && emar rcs "$P/lib/libsqlite3.a" sqlite3.o && cp sqlite3.h sqlite3ext.h "$P/include/") >"$L/sqlite.log" 2>&1 \
    || { say "sqlite failed"; tail -30 "$L/sqlite.log" >&2; return 1; }
  say "sqlite: $(($(date +%s) - t0)) s"
}

# Of SDL, the game uses video with both renderers, audio, events with touch, the clipboard and
# opening a link: no joystick, game controller, haptic, HID, sensor, battery or disk-audio code,
# and no YUV (video) pixel formats, whose conversions every pixel conversion would link.
sdl2() {
  step sdl2 "$(src 'libsdl2-2*')" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_DISKAUDIO=OFF \
    "-DCMAKE_C_FLAGS_RELEASE=$cflags -DSDL_HAVE_YUV=0"
}
# Built for speed: its SVG rasteriser draws the first screen's art while the player waits.
image() {
  step image "$(src 'libsdl2-image-*')" "-DSDL2_DIR=$P/lib/cmake/SDL2" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON \
    "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG"
}
# The game's sounds and music are WAV that it synthesises itself: no other decoder.
mixer() {
  step mixer "$(src 'libsdl2-mixer-*')" "-DSDL2_DIR=$P/lib/cmake/SDL2" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS= -DSDL2MIXER_WAVE=ON
}
# FreeType for the one TrueType font the game draws with, cut without its hinting (cmake/Web.cmake):
# its TrueType driver without the hinting interpreter, the SFNT tables and the anti-aliased
# renderer, and none of the other font formats, embedded bitmaps, compressed fonts, variable
# fonts, colour or SVG glyphs.
freetype() {
  local dir; dir=$(src 'freetype-*')
  cat >"$dir/include/freetype/config/ftmodule.h" <<'EOF2'
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
EOF2
  sed -i -E 's@^#define (FT_CONFIG_OPTION_USE_(ZLIB|LZW)|FT_CONFIG_OPTION_POSTSCRIPT_NAMES|FT_CONFIG_OPTION_ADOBE_GLYPH_LIST|FT_CONFIG_OPTION_MAC_FONTS|FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK|FT_CONFIG_OPTION_INCREMENTAL|FT_CONFIG_OPTION_SVG|TT_CONFIG_OPTION_COLOR_LAYERS|TT_CONFIG_OPTION_POSTSCRIPT_NAMES|TT_CONFIG_OPTION_GX_VAR_SUPPORT|TT_CONFIG_OPTION_BDF|TT_CONFIG_OPTION_BYTECODE_INTERPRETER|TT_CONFIG_OPTION_EMBEDDED_BITMAPS)$@/* & */@' \
    "$dir/include/freetype/config/ftoption.h"
  step freetype "$dir" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON
}
ttf() {
  step ttf "$(src 'libsdl2-ttf-*')" "-DSDL2_DIR=$P/lib/cmake/SDL2" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
    -DSDL2TTF_HARFBUZZ=OFF
}
libzip() {
  step libzip "$(src 'libzip-*')" -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF "-DZLIB_LIBRARY=$P/lib/libz.a" "-DZLIB_INCLUDE_DIR=$P/include"
}
# Debian takes out its version lookup through git, which the library then lacks.
benchmark() {
  step benchmark "$(src 'benchmark-*')" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_ENABLE_LTO=OFF -DGIT_VERSION=1.7.1
}

# Most of the time goes into configure checks, each a compile and a Node run, one at a time:
# the libraries that do not wait for each other configure side by side.
run() { "$@" & }
ok() { local pid; for pid in "$@"; do wait "$pid" || { say "failed; logs were in $L"; exit 1; }; done; }
run sdl2; p_sdl=$!
run zlib; p_zlib=$!
run sqlite; p_sqlite=$!
run benchmark; p_bench=$!
ok $p_zlib
run freetype; p_ft=$!
run libzip; p_zip=$!
ok $p_sdl
run image; p_img=$!
run mixer; p_mix=$!
ok $p_ft
run ttf; p_ttf=$!
ok $p_sqlite $p_zip $p_img $p_mix $p_ttf $p_bench

cp -r /usr/include/nlohmann "$P/include/"
printf '%s\n' "${resolved[@]}" >"$P/versions.txt"
{ echo "recipe $key, emscripten $emscripten_version, nlohmann-json3 $json_version"; printf '%s\n' "${resolved[@]}"; } >"$P/.complete"
say "done in $(($(date +%s) - started)) s: $P"
echo "$P"
