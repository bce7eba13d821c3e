#!/usr/bin/env bash
# The game in the browser: builds the site (build/web/site), serves it and the demo catalogue
# from one origin on 127.0.0.1 with the reference ad service, and prints the address to open.
# Ctrl-C stops the server. PORT=N picks the port (default: a free one).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/web-deps.sh >/dev/null
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)" --target skypop_page

# A free port, unless one was asked for; the server then runs in the foreground.
port=${PORT:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
origin="http://127.0.0.1:$port"
echo "Skypop is served at $origin/?ad-service=$origin"
echo "Open that address in a browser on this machine; Ctrl-C stops the server."
exec python3 tools/ad-service/serve.py --quiet --site build/web/site --port "$port"
