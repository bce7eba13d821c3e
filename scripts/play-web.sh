#!/usr/bin/env bash
# The game in the browser: builds the whole site (the page's program, then the page, loader,
# service worker, manifest, icons and compressed copies beside it), serves it and the demo
# catalogue from one origin on 127.0.0.1 with the reference ad service, and prints the address
# to open. Ctrl-C stops the server. PORT=N picks the port (default: a free one);
# SKYPOP_WEB_BUILD=DIR another build folder than build/web.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/web-deps.sh >/dev/null
build=${SKYPOP_WEB_BUILD:-build/web}
cmake --preset web -B "$build" >/dev/null
# What the web build preset sets for emscripten's tools, since a build folder of another name
# is built without the preset.
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
cmake --build "$build" -j "$(nproc)" --target skypop_page_site
unset NODE_OPTIONS

# A free port, unless one was asked for; the server then runs in the foreground.
port=${PORT:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
origin="http://127.0.0.1:$port"
echo "Skypop is served at $origin/?ad-service=$origin"
echo "Open that address in a browser on this machine; Ctrl-C stops the server."
exec python3 tools/ad-service/serve.py --quiet --site "$build/site" --port "$port"
