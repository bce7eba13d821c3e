#!/usr/bin/env bash
# Serves a site folder and a catalogue folder with skypop.conf on 127.0.0.1:PORT, with Debian's
# nginx but nothing of the system's nginx set-up: its configuration, pid, logs and temporary
# files all live in WORK. Runs in the foreground until stopped (its pid is the master's); the
# workers run as nobody when started as root, so the folders must be readable by all.
#
# Usage: serve-local.sh SITE CATALOGUES PORT WORK
# NGINX names another nginx binary, NGINX_WORKERS the number of workers (default: one a core),
# and NGINX_ACCESS_LOG=off leaves the access log out (benchmarks).
set -euo pipefail
site=$(realpath "$1") catalogues=$(realpath "$2") port=$3 work=$(realpath "$4")
here=$(dirname "$(realpath "$0")")
nginx=${NGINX:-$(command -v nginx || echo /usr/sbin/nginx)}
mkdir -p "$work/temp"

user=""
[ "$(id -u)" -ne 0 ] || user="user nobody nogroup;"
sed -e "s|listen 80;|listen 127.0.0.1:$port;|" -e "s|/srv/skypop/site|$site|" -e "s|/srv/skypop/catalogues|$catalogues|" \
    "$here/skypop.conf" >"$work/skypop.conf"
# The one module skypop.conf needs beyond nginx's own (brotli_static), from Debian's package.
cat >"$work/nginx.conf" <<EOF
$user
load_module /usr/lib/nginx/modules/ngx_http_brotli_static_module.so;
daemon off;
worker_processes ${NGINX_WORKERS:-auto};
pid $work/nginx.pid;
error_log $work/error.log warn;
events {
    worker_connections 4096;
}
http {
    access_log ${NGINX_ACCESS_LOG:-$work/access.log};
    sendfile on;
    tcp_nopush on;
    client_body_temp_path $work/temp/body;
    proxy_temp_path $work/temp/proxy;
    fastcgi_temp_path $work/temp/fastcgi;
    uwsgi_temp_path $work/temp/uwsgi;
    scgi_temp_path $work/temp/scgi;
    include $work/skypop.conf;
}
EOF
exec env -u NGINX "$nginx" -p "$work" -c "$work/nginx.conf" -e "$work/error.log"
