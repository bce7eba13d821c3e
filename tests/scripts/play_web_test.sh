#!/usr/bin/env bash
# The README's browser command as a newcomer meets it: scripts/play-web.sh in a build folder
# where nothing was built before must serve the whole site, so the printed address answers
# with the page and the program comes as WebAssembly. The server it started is stopped after.
#
# Usage: play_web_test.sh [BUILD_DIR]   (default: a fresh folder of its own)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
build=${1:-$work/build}
out=$work/out
server=""
cleanup() {
  if [ -n "$server" ]; then kill -- -"$server" 2>/dev/null || kill "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$out" ] && tail -20 "$out" >&2; exit 1; }

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# A process group of its own, so the server that the script execs is stopped with it.
setsid env PORT="$port" SKYPOP_WEB_BUILD="$build" "$here/scripts/play-web.sh" >"$out" 2>&1 </dev/null &
server=$!
for _ in $(seq 1200); do
  grep -q '^Skypop is served at ' "$out" && break
  kill -0 "$server" 2>/dev/null || fail "play-web.sh stopped before it served the site"
  sleep 0.5
done
address=$(sed -n 's/^Skypop is served at //p' "$out")
[ -n "$address" ] || fail "play-web.sh printed no address"
origin="http://127.0.0.1:$port"
[[ $address == "$origin/?ad-service=$origin" ]] || fail "the address is $address"

# The server comes up right after the line: a few tries.
fetch() { curl -s -o "$work/body" -w '%{http_code} %{content_type}' --retry 20 --retry-connrefused --retry-delay 0 --max-time 30 "$1"; }
page=$(fetch "$address") || fail "nothing answered at $address"
[[ $page == "200 text/html"* ]] || fail "the page answered $page"
grep -q 'loader.js' "$work/body" || fail "the page is not the game's"
wasm=$(fetch "$origin/skypop.wasm") || fail "no skypop.wasm"
[[ $wasm == "200 application/wasm"* ]] || fail "skypop.wasm answered $wasm"
for f in sw.js manifest.webmanifest icon-192.png skypop.wasm.gz; do
  code=$(fetch "$origin/$f" | cut -d' ' -f1)
  [ "$code" = 200 ] || fail "$f answered $code"
done

kill -- -"$server"
wait "$server" 2>/dev/null || true
server=""
if curl -s -o /dev/null --max-time 2 "$origin/"; then fail "the server still answers after it was stopped"; fi
echo "play-web.sh on a fresh build folder: ok"
