#!/usr/bin/env bash
# What one server holds: requests per second for the catalogue archive and for the page, from
# Debian's nginx with the configuration we ship (packaging/nginx/, one worker a core, no access
# log) beside our development server tools/ad-service/serve.py for the archive, and Python's
# own static server (python3 -m http.server, what serve.py is built on) for the page, which
# serve.py does not serve. Load from wrk on the same machine: 4 threads, 64 connections,
# DURATION seconds each (10 unless told). Every answer must be a 200, or the figure is refused.
# The whole script ends within 120 s whatever happens.
#
# Usage: bench/nginx_vs_serve.sh [DURATION]        (after cmake --build --preset release)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/window_lib.sh
bench_deadline 120 "$@"
duration=${1:-10}
check=./build/release/catalogue_check
[ -x "$check" ] || { echo "build first: cmake --build --preset release" >&2; exit 2; }
command -v wrk >/dev/null || { echo "wrk is needed: scripts/install-deps.sh installs it" >&2; exit 2; }

work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait; rm -rf "$work"' EXIT

python3 tools/ad-service/publish.py --out "$work/catalogues" --check "$check" >/dev/null
mkdir -p "$work/site"
python3 - "$work/site/index.html" <<'PY'
import sys
# About the size of a real page that loads a program: a head, a canvas, a script tag.
body = "<!doctype html><html lang=en><head><meta charset=utf-8><title>Skypop</title>\n"
body += "<meta name=viewport content='width=device-width,initial-scale=1'>\n"
body += "<link rel=manifest href=manifest.webmanifest><style>html,body{margin:0;height:100%;background:#8fd3ff}</style>\n"
body += "</head><body><canvas id=canvas></canvas><script src=skypop.js></script></body></html>\n"
open(sys.argv[1], "w").write(body)
PY
chmod -R a+rX "$work"

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
wait_port() {  # PORT
    for _ in $(seq 200); do
        python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 1)" 2>/dev/null && return 0
        sleep 0.05
    done
    echo "nothing listens on $1" >&2
    exit 1
}

nginx_port=$(free_port)
NGINX_ACCESS_LOG=off packaging/nginx/serve-local.sh "$work/site" "$work/catalogues" "$nginx_port" "$work/nginx" \
    >"$work/nginx.out" 2>&1 &
pids+=($!)
# A load generator that stops mid-answer leaves a broken pipe in its log: not our concern here.
python3 tools/ad-service/serve.py --quiet --port-file "$work/serve.port" 2>/dev/null &
pids+=($!)
static_port=$(free_port)
python3 -m http.server --bind 127.0.0.1 --directory "$work/site" "$static_port" >/dev/null 2>&1 &
pids+=($!)
wait_port "$nginx_port"
wait_port "$static_port"
for _ in $(seq 200); do [ -s "$work/serve.port" ] && break; sleep 0.05; done
serve_port=$(cat "$work/serve.port")

# Requests per second that wrk measured, after checking that every answer was a 200.
rate() {  # URL
    local out
    out=$(wrk -t 4 -c 64 -d "${duration}s" --timeout 10s "$1")
    if grep -q "Non-2xx\|Socket errors" <<<"$out"; then
        echo "$1 did not answer every request with a 200:" >&2
        echo "$out" >&2
        exit 1
    fi
    awk '/^Requests\/sec:/ { printf "%.0f", $2 }' <<<"$out"
}

query="ads/Services/ServicesHandler.ashx?Action=GetAdvertByAppID&id=skypop"
archive_kb=$(( $(stat -c %s "$work/catalogues/skypop.zip") / 1024 ))
page_bytes=$(stat -c %s "$work/site/index.html")
echo "$(nproc) cores; nginx with $(nproc) workers; wrk 4 threads, 64 connections, ${duration} s each"
printf "%-26s %14s %14s %8s\n" "requests/s" "nginx" "python" "ratio"
a_nginx=$(rate "http://127.0.0.1:$nginx_port/$query")
a_python=$(rate "http://127.0.0.1:$serve_port/$query")
printf "%-26s %14s %14s %7sx   (python: serve.py)\n" "archive ($archive_kb KB)" "$a_nginx" "$a_python" \
    "$(awk -v a="$a_nginx" -v b="$a_python" 'BEGIN { printf "%.0f", (b > 0) ? a / b : 0 }')"
p_nginx=$(rate "http://127.0.0.1:$nginx_port/")
p_python=$(rate "http://127.0.0.1:$static_port/index.html")
printf "%-26s %14s %14s %7sx   (python: http.server)\n" "page ($page_bytes bytes)" "$p_nginx" "$p_python" \
    "$(awk -v a="$p_nginx" -v b="$p_python" 'BEGIN { printf "%.0f", (b > 0) ? a / b : 0 }')"
# Devices fetch the archive at most once a day; past loopback, the link is what gives out first.
awk -v r="$a_nginx" -v kb="$archive_kb" 'BEGIN {
    printf "archive from nginx: %.0f MB/s on loopback; a 1 Gbit/s link carries %.0f a second, %.0f million a day\n",
           r * kb / 1024, 125e6 / (kb * 1024), 125e6 / (kb * 1024) * 86400 / 1e6 }'
