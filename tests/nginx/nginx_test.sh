#!/usr/bin/env bash
# The catalogues and the site as a publisher serves them: published with publish.py, served by
# Debian's nginx with the configuration we ship (packaging/nginx/skypop.conf), started on a free
# loopback port by serve-local.sh, as root with its workers as nobody. The game, run headless
# against it, downloads the catalogue and shows its thumbnails; the answers carry the types,
# cache and CORS headers the configuration promises, and nothing outside the catalogues
# answers the catalogue request.
#
# Usage: nginx_test.sh SOURCE_DIR SKYPOP CATALOGUE_CHECK
# Exits 77 (skipped) when nginx is not installed. NGINX names another nginx binary.
set -euo pipefail
src=$1 skypop=$2 check=$3
nginx=${NGINX:-$(command -v nginx || echo /usr/sbin/nginx)}
[ -x "$nginx" ] || { echo "nginx is not installed (scripts/install-deps.sh installs it): skipped"; exit 77; }

work=$(mktemp -d)
pid=""
stop() { [ -z "$pid" ] || { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=""; }; }
trap 'stop; rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    [ ! -s "$work/nginx/error.log" ] || cat "$work/nginx/error.log" >&2
    exit 1
}

python3 "$src/tools/ad-service/publish.py" --out "$work/catalogues" --check "$check" >/dev/null || fail "publish.py"
# What the browser build puts in a site, in small: the page, its worker, a versioned program
# with its precompressed copy beside it, the manifest.
site=$work/site
mkdir -p "$site"
printf '<!doctype html><title>Skypop</title>\n' >"$site/index.html"
printf 'self.addEventListener("fetch", () => {});\n' >"$site/sw.js"
head -c 20000 /dev/zero >"$site/skypop.0123abcd.wasm"
gzip -9 -k "$site/skypop.0123abcd.wasm"
printf '{"name": "Skypop"}\n' >"$site/manifest.webmanifest"
# An archive beside the catalogues' folder, which no id may reach.
printf 'not a catalogue\n' >"$work/secret.zip"
# The table of ids the game and publish.py are tested on too: each id that can name a file gets
# an archive, so a refused id is refused by the configuration's pattern, not by a missing file.
ids=$src/tests/tools/app_ids.txt
while IFS=$'\t' read -r want id; do
    [[ $want == yes || $want == no ]] || continue
    [[ -n $id && $id != */* && $id != . && $id != .. && $id != skypop ]] || continue
    cp "$work/catalogues/skypop.zip" "$work/catalogues/$id.zip"
done <"$ids"
# nginx's workers run as nobody: everything they serve must be theirs to read.
chmod -R a+rX "$work"

# A port the system has free, handed to nginx; asked again when another process took it first.
for attempt in 1 2 3 4 5; do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    NGINX=$nginx NGINX_WORKERS=2 "$src/packaging/nginx/serve-local.sh" "$site" "$work/catalogues" "$port" "$work/nginx" \
        >"$work/nginx.out" 2>&1 &
    pid=$!
    for i in $(seq 200); do
        python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break 2
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    stop
done
[ -n "$pid" ] || fail "nginx did not start: $(cat "$work/nginx.out")"
base=http://127.0.0.1:$port
ads="/ads/Services/ServicesHandler.ashx"

# GET of a path: the status, then each header as "name: value" (names in lower case), in
# $work/headers, and the body in $work/body.
get() {  # path [accept-encoding]
    python3 - "$base$1" "${2:-identity}" "$work/headers" "$work/body" <<'EOF'
import sys, urllib.error, urllib.request
url, encoding, headers, body = sys.argv[1:]
request = urllib.request.Request(url, headers={"Accept-Encoding": encoding, "Origin": "https://games.example"})
try:
    answer = urllib.request.urlopen(request, timeout=10)
except urllib.error.HTTPError as error:
    answer = error
with open(headers, "w") as f:
    f.write(f"{answer.status}\n")
    for name, value in answer.headers.items():
        f.write(f"{name.lower()}: {value}\n")
with open(body, "wb") as f:
    f.write(answer.read())
EOF
}
# Each expectation is "status" or "header=value"; "header=" means the header is absent.
expect() {  # path accept-encoding expectation...
    local path=$1 expectation name want got
    get "$path" "$2"
    shift 2
    for expectation in "$@"; do
        if [[ $expectation != *=* ]]; then
            got=$(head -1 "$work/headers")
            [[ $got == "$expectation" ]] || fail "$path: status $got, not $expectation"
            continue
        fi
        name=${expectation%%=*} want=${expectation#*=}
        got=$(sed -n "s/^$name: //p" "$work/headers")
        [[ $got == "$want" ]] || fail "$path: $name is '$got', not '$want'"
    done
}

archive_headers=("content-type=application/zip" "cache-control=public, max-age=3600, s-maxage=21600"
                 "access-control-allow-origin=*")
expect "$ads?Action=GetAdvertByAppID&id=skypop" identity 200 "${archive_headers[@]}"
cmp -s "$work/body" "$work/catalogues/skypop.zip" || fail "the archive is not the published one"
expect "$ads?id=skypop&Action=GetAdvertByAppID" gzip 200 "${archive_headers[@]}" "content-encoding="
cmp -s "$work/body" "$work/catalogues/skypop.zip" || fail "the archive is sent compressed again"

# Unknown ids, other actions and every way of spelling a path: 404, readable across origins.
for query in "Action=GetAdvertByAppID&id=nobody" "Action=GetAdvertFromAppID&id=skypop" "Action=getadvertbyappid&id=skypop" \
             "id=skypop" "Action=GetAdvertByAppID" "Action=GetAdvertByAppID&id=" "Action=GetAdvertByAppID&id=../secret" \
             "Action=GetAdvertByAppID&id=..%2Fsecret" "Action=GetAdvertByAppID&id=skypop/../../secret" "Action=GetAdvertByAppID&id=.%2E" \
             "Action=GetAdvertByAppID&id=skypop.zip%00" "Action=GetAdvertByAppID:x&id=skypop"; do
    expect "$ads?$query" identity 404 "access-control-allow-origin=*" "cache-control="
done
# Every id of the table, as the game sends it (marks a URL never escapes stay as they are).
while IFS=$'\t' read -r want id; do
    [[ $want == yes || $want == no ]] || continue
    query=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe="-._~"))' "$id")
    expect "$ads?Action=GetAdvertByAppID&id=$query" identity "$([[ $want == yes ]] && echo 200 || echo 404)"
done <"$ids"
expect "/skypop.zip" identity 404
expect "/ads/skypop.zip" identity 404

# The page and the worker are asked about every time; a versioned file is kept for a year and
# sent precompressed to a browser that takes gzip, as it is to one that does not.
for page in / /index.html; do
    expect "$page" gzip 200 "content-type=text/html; charset=utf-8" "cache-control=no-cache"
done
expect /sw.js gzip 200 "content-type=application/javascript; charset=utf-8" "cache-control=no-cache"
expect /manifest.webmanifest identity 200 "content-type=application/manifest+json" "cache-control=no-cache"
long="cache-control=public, max-age=31536000, immutable"
expect /skypop.0123abcd.wasm gzip 200 "content-type=application/wasm" "$long" "content-encoding=gzip" "vary=Accept-Encoding"
cmp -s "$work/body" "$site/skypop.0123abcd.wasm.gz" || fail "the precompressed program is not the one beside it"
expect /skypop.0123abcd.wasm identity 200 "content-type=application/wasm" "$long" "content-encoding="
cmp -s "$work/body" "$site/skypop.0123abcd.wasm" || fail "the program is not the one in the site"

# The game itself: it downloads the catalogue, unpacks it and shows two thumbnails of it.
data=$work/data
printf '1.5 dump-state %s\n' "$work/state.json" >"$work/script"
env -u DISPLAY -u WAYLAND_DISPLAY "$skypop" --headless --seconds 2 --scene Home --data-dir "$data" --ad-service "$base" \
    --script "$work/script" --log "$work/log" >"$work/out" 2>&1 || fail "the game did not run: $(cat "$work/out")"
grep -qx "Will check again for ad updates in 24 hours" "$work/log" || fail "no catalogue came: $(cat "$work/log")"
for f in "$src"/tools/ad-service/catalogues/skypop/*; do
    cmp -s "$f" "$data/$(basename "$f")" || fail "$(basename "$f") did not arrive as published"
done
python3 - "$work/state.json" <<'EOF' || fail "the thumbnails do not show the catalogue's pictures"
import json, sys
objects = json.load(open(sys.argv[1]))["objects"]
shown = [o.get("sprite", "") for o in objects if o["name"] == "ZebThumbAd"]
sys.exit(0 if len(shown) == 2 and all(s.startswith("ad/") and "_thumb.png/" in s for s in shown) else 1)
EOF

# An app nginx has no catalogue for: the game logs the server's answer and keeps nothing.
printf '{"appId": "nobody", "adServiceBaseUrl": "%s"}\n' "$base" >"$work/nobody.json"
env -u DISPLAY -u WAYLAND_DISPLAY "$skypop" --headless --frames 2 --scene Home --data-dir "$work/nobody" \
    --config "$work/nobody.json" --log "$work/log" >"$work/out" 2>&1 || fail "the game did not run: $(cat "$work/out")"
grep -qx "Error while downloading ads = 404 Not Found" "$work/log" || fail "no 404 in the log: $(cat "$work/log")"
[ ! -e "$work/nobody/Ads.zip" ] || fail "a 404 left an archive"
echo "nginx serves the site and the catalogues on port $port"
