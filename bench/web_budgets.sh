#!/usr/bin/env bash
# The browser build's budgets beside the desktop's figures, measured in the same run:
#
#   the site's transfer size, compressed (gzip -9 and brotli 11)        goal: at most 4 MB
#   first frame after navigation (headless Chromium) / after start (window)   goal: at most 1.5 s
#   engine_bench, cost per balloon at 10,000 balloons, wasm under Node / native, the median of
#     three alternated rounds                                             goal: at most 1.6x
#   frame times p50 and p99 over PLAY_SECONDS of play, tapping every 0.7 s, at 540x960 and
#     1080x1920: headless Chromium / the desktop's window under Xvfb
#
# Needs the release and web builds (with the web preset's engine_bench) and npm ci. Ends within
# 300 s whatever happens.
#
# Usage: bench/web_budgets.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/window_lib.sh
bench_deadline 300 "$@"

PLAY_SECONDS=${PLAY_SECONDS:-20}
SIZE_GOAL_MB=4
FIRST_FRAME_GOAL_MS=1500
ENGINE_GOAL_RATIO=1.6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
window_bench_setup "$work"
site=build/web/site
web_bench=build/web/engine_bench.js
[[ -f $site/skypop.wasm && -f $web_bench ]] || { echo "build the web preset first (cmake --build --preset web)" >&2; exit 1; }
native_bench=build/release/bench/engine_bench
[[ -x $native_bench ]] || { echo "build the release preset first" >&2; exit 1; }

ns_per_balloon() {  # engine_bench COMMAND...: the 10,000-balloon figure, the median of five runs
    # engine_bench's summary table: balloons, engine ns, floor ns, ratio.
    "$@" --benchmark_filter='BM_PlaySceneFrame/10000$' --benchmark_repetitions=5 2>/dev/null |
        awk '$1 == 10000 && NF == 4 { print $2 }'
}
# Three rounds, the two taking turns, so that a busy spell of the machine falls on both alike.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
native_runs=() web_runs=()
for round in 1 2 3; do
    native_runs+=("$(ns_per_balloon "$native_bench")")
    web_runs+=("$(NODE_OPTIONS=--no-experimental-fetch ns_per_balloon node "$web_bench")")
done
native_ns=$(median "${native_runs[@]}")
web_ns=$(median "${web_runs[@]}")

# The desktop's window: taps the how-to-play card, then clicks over the field every 0.7 s.
click_through() {  # pid prefix
    local pid=$1 win ww wh i
    [[ -n $pid ]] || return 0
    win=$(window_of "$pid")
    [[ -n $win ]] || return 0
    read -r ww wh < <(xdotool getwindowgeometry "$win" | awk '/Geometry/ { split($2, g, "x"); print g[1], g[2] }')
    sleep 0.5
    for ((i = 0; i < PLAY_SECONDS * 10 / 7; i++)); do
        xdotool mousemove --window "$win" $((ww * (20 + (i * 37) % 60) / 100)) $((wh * (40 + (i * 61) % 45) / 100)) click 1 2>/dev/null || true
        sleep 0.7
    done
}
export PLAY_SECONDS
export XVFB_SCREEN=1200x2000
declare -A native_frames
for size in 540x960 1080x1920; do
    run_window $((PLAY_SECONDS + 2)) "$work/$size" click_through -- \
        "$SKYPOP" --scene Main --size "$size" --stats --data-dir "$(mktemp -d "$work/data.XXXX")" || true
    native_frames[$size]=$(sed -n 's/^frame time ms[^:]*: //p' "$work/$size.out" | tail -n1)
done
run_window 3 "$work/first" - -- "$SKYPOP" --stats --data-dir "$(mktemp -d "$work/data.XXXX")" || true
native_first=$(sed -n 's/^first frame presented after \(-\{0,1\}[0-9]*\) ms$/\1/p' "$work/first.out" | tail -n1)

NODE_OPTIONS= node bench/web_browser.mjs "$site" "$PLAY_SECONDS" >"$work/web.json"
field() { python3 -c "import json, sys
for line in open(sys.argv[1]):
    o = json.loads(line)
    if all(str(o.get(k)) == v for k, v in (c.split('=') for c in sys.argv[3:])) and sys.argv[2] in o: print(o[sys.argv[2]]); break" "$work/web.json" "$@"; }

mb() { awk -v b="$1" 'BEGIN { printf "%.2f MB", b / 1e6 }'; }
gz=$(field gzip) br=$(field brotli) raw=$(field raw)
web_first=$(field firstFrame)
ratio=$(awk -v w="$web_ns" -v n="$native_ns" 'BEGIN { printf "%.2f", w / n }')
verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print (v <= g ? "met" : "MISSED") }'; }

printf "%-34s | %-26s | %-34s | %s\n" "budget" "browser" "desktop" "goal"
printf -- "-------------------------------------------------------------------------------------------------------------------\n"
printf "%-34s | %-26s | %-34s | %s\n" "site transfer (gzip / brotli)" "$(mb "$gz") / $(mb "$br")" "($(mb "$raw") uncompressed)" \
    "<= ${SIZE_GOAL_MB} MB: $(verdict "$(awk -v b="$br" 'BEGIN { print b / 1e6 }')" $SIZE_GOAL_MB)"
printf "%-34s | %-26s | %-34s | %s\n" "first frame" "${web_first} ms" "${native_first:-?} ms (window, Xvfb)" \
    "<= ${FIRST_FRAME_GOAL_MS} ms: $(verdict "$web_first" $FIRST_FRAME_GOAL_MS)"
printf "%-34s | %-26s | %-34s | %s\n" "engine, ns per balloon at 10,000" "$web_ns (wasm, Node)" "$native_ns" \
    "<= ${ENGINE_GOAL_RATIO}x: ${ratio}x $(verdict "$ratio" $ENGINE_GOAL_RATIO)"
for size in 540x960 1080x1920; do
    printf "%-34s | %-26s | %-34s |\n" "frame ms p50 / p99, $size" "$(field p50 play=$size) / $(field p99 play=$size)" \
        "$(sed -n 's/.*p50 \([0-9.]*\).*p99 \([0-9.]*\).*/\1 \/ \2/p' <<<"${native_frames[$size]}")"
done
