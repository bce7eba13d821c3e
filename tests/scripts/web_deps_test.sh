#!/usr/bin/env bash
# scripts/web-deps.sh --resolve against a stand-in apt-cache: which source version it builds
# when Debian publishes a point release, another series or nothing usable, and that the cache
# folder follows the versions. Nothing is installed or fetched.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The stand-in answers `showsrc NAME` from $work/NAME.versions (one version a line), as
# apt-cache does, and also with a record of another package that names NAME among its
# binaries, which must be passed over.
cat >"$work/apt-cache" <<'STUB'
#!/usr/bin/env bash
[ "$1" = showsrc ] || exit 1
f=$(dirname "$0")/$2.versions
[ -f "$f" ] || exit 0
while read -r v; do printf 'Package: %s\nBinary: %s\nVersion: %s\n\n' "$2" "$2" "$v"; done <"$f"
printf 'Package: other-%s\nBinary: %s-extra\nVersion: 99.0-1\n\n' "$2" "$2"
STUB
chmod +x "$work/apt-cache"
release() {
  printf '%s\n' 2.26.5+dfsg-1 >"$work/libsdl2.versions"
  printf '%s\n' 2.6.3+dfsg-1 >"$work/libsdl2-image.versions"
  printf '%s\n' 2.20.1+dfsg-2 >"$work/libsdl2-ttf.versions"
  printf '%s\n' 2.6.2+dfsg-2 >"$work/libsdl2-mixer.versions"
  printf '%s\n' 2.12.1+dfsg-5+deb12u4 >"$work/freetype.versions"
  printf '%s\n' 1:1.2.13.dfsg-1 >"$work/zlib.versions"
  printf '%s\n' 1.7.3-1 >"$work/libzip.versions"
  printf '%s\n' 3.40.1-2+deb12u2 >"$work/sqlite3.versions"
  printf '%s\n' 1.7.1-1 >"$work/benchmark.versions"
}
resolve() { SKYPOP_APT_CACHE="$work/apt-cache" XDG_CACHE_HOME="$work/cache" bash "$here/scripts/web-deps.sh" --resolve; }

release
today=$(resolve) || fail "today's versions did not resolve"
grep -qx 'freetype=2.12.1+dfsg-5+deb12u4' <<<"$today" || fail "freetype: $today"
grep -qx 'sqlite3=3.40.1-2+deb12u2' <<<"$today" || fail "sqlite3: $today"
folder=$(tail -1 <<<"$today")
[[ $folder == "$work/cache/skypop/web-"* ]] || fail "the folder is $folder"

# The next point release of freetype: built instead, in a folder of its own.
printf '%s\n' 2.12.1+dfsg-5+deb12u4 2.12.1+dfsg-5+deb12u10 >"$work/freetype.versions"
next=$(resolve) || fail "the next point release did not resolve"
grep -qx 'freetype=2.12.1+dfsg-5+deb12u10' <<<"$next" || fail "not the newest point release: $next"
[ "$(tail -1 <<<"$next")" != "$folder" ] || fail "a new version kept the old cache folder"

# Another upstream series (a later Debian's source beside 12's) is not taken.
printf '%s\n' 2.13.2+dfsg-1 2.12.1+dfsg-5+deb12u4 >"$work/freetype.versions"
other=$(resolve) || fail "another series beside the release did not resolve"
grep -qx 'freetype=2.12.1+dfsg-5+deb12u4' <<<"$other" || fail "took another series: $other"
[ "$(tail -1 <<<"$other")" = "$folder" ] || fail "the same versions gave another folder"

# Nothing usable: an SDL2 older than the code needs, and no zlib source at all.
release
printf '%s\n' 2.26.4+dfsg-1 >"$work/libsdl2.versions"
rm "$work/zlib.versions"
if resolve >"$work/out" 2>"$work/err"; then fail "resolved without a usable SDL2: $(cat "$work/out")"; fi
grep -q 'libsdl2 (2.26.5+dfsg-1 or a later 2.26.x)' "$work/err" || fail "the message does not name libsdl2: $(cat "$work/err")"
grep -q 'zlib' "$work/err" || fail "the message does not name zlib: $(cat "$work/err")"
echo "web-deps resolution: ok"
