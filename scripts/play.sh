#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in a window. Without a display the
# game says so and prints the headless command to run instead.
#
# The reference ad service runs beside the game on a free loopback port with the demo
# catalogue, so the thumbnails and the full-screen ad show our other apps; it stops with the game.
# The demo keeps its own data folder, $XDG_DATA_HOME/skypop-demo (else
# ~/.local/share/skypop-demo): the invented apps and the demo's scores stay out of the plain
# game's. A --data-dir given here wins.
#
# Only what building and playing need is installed, and the build (build/play) leaves out the
# tests and benchmarks, which scripts/test.sh builds.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" != --web ] || exec ./scripts/play-web.sh "${@:2}"
./scripts/install-deps.sh
cmake --preset release -B build/play -DSKYPOP_TESTS=OFF -DSKYPOP_BENCH=OFF >/dev/null
cmake --build build/play -j "$(nproc)" --target skypop
data_home=${XDG_DATA_HOME:-}
[[ $data_home == /* ]] || data_home=$HOME/.local/share

port_file=$(mktemp)
rm -f "$port_file"
python3 tools/ad-service/serve.py --quiet --port-file "$port_file" &
service=$!
trap 'kill "$service" 2>/dev/null || true; rm -f "$port_file"' EXIT
for _ in $(seq 200); do
  [ -s "$port_file" ] && break
  kill -0 "$service" 2>/dev/null || { echo "play.sh: the ad service did not start" >&2; exit 1; }
  sleep 0.05
done
./build/play/skypop --ad-service "http://127.0.0.1:$(cat "$port_file")" --data-dir "$data_home/skypop-demo" "$@"
