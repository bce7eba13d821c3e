#!/usr/bin/env bash
# The four speed goals in one run, each figure beside its goal:
#   engine frame         bench/engine_bench: ns a balloon at 10,000 balloons over the plain-loop floor
#   play scene drawn     bench/play_draw_bench: the real play scene in software over a full-screen copy
#   window path          bench/draw_vs_testsprite.sh: against SDL's testsprite2, both present paths
#   whole program        bench/play_window.sh: share of one core of a 1080x1920 window in play
# Each benchmark prints its own table first; the goals' lines are gathered at the end.
#
# Usage: bench/speed_goals.sh    (ROUNDS etc. go on to draw_vs_testsprite.sh)
# The whole script ends within 1,200 s whatever happens.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/window_lib.sh
bench_deadline 1200 "$@"

if [[ ! -x build/release/bench/engine_bench || ! -x build/release/bench/play_draw_bench ]]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target engine_bench play_draw_bench draw_bench skypop
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # name command...
    local name=$1
    shift
    echo "==== $name"
    "$@" 2>&1 | tee "$work/$name.out" || true
    echo
}
run engine build/release/bench/engine_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
run play_draw build/release/bench/play_draw_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
run window bench/draw_vs_testsprite.sh
run program bench/play_window.sh

echo "==== the goals, side by side"
# A goal's line and the indented verdicts under it.
for name in engine play_draw window; do
    awk '/^Goal:/ { on = 1; print; next } on && /^  / { print; next } { on = 0 }' "$work/$name.out"
done
echo "Whole program at 1080x1920 (share of one core, goal under 50%):"
grep -E '^  (GL|SHM): ' "$work/program.out" || echo "  not measured"
