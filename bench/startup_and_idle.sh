#!/usr/bin/env bash
# Two figures of the real program in a window, under a virtual X display:
#  (a) start-up to the first presented frame (SVG rasterising included): the line
#      "first frame presented after X ms" that --stats prints at exit, measured by the
#      program from the top of main. 5 runs, each ended with SIGTERM after 2 s (SDL turns it
#      into a quit; the program saves and exits 0), in a window and on the whole screen
#      (--fullscreen). Goal: under 300 ms, each.
#  (b) CPU time of a still play scene (behind its how-to-play card, nothing tapped, so nothing
#      moves) at 60 Hz: user+sys of the program's own process over 10 s, read from /proc
#      after 2 s of settling; and, for reference, time's user+sys for the whole run,
#      start-up included. The X server's own CPU (it receives every presented frame) is shown
#      apart. Goal: under 10% of one core.
# The whole script ends within 180 s whatever happens (a program that does not start or does
# not quit is reported, not waited for).
#
# Usage: bench/startup_and_idle.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/window_lib.sh
bench_deadline 180 "$@"

RUNS=5
STARTUP_GOAL_MS=300
IDLE_GOAL_PCT=10
IDLE_SECONDS=10
SETTLE_SECONDS=2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
window_bench_setup "$work"

# Own and X server CPU ticks over the idle window, and its length: PREFIX.cpu.
idle_sample() {  # pid prefix
    local pid=$1 prefix=$2 xpid a b xa xb t0 t1
    [[ -n $pid ]] || return 0
    xpid=$(pgrep -f "^Xvfb ${DISPLAY} " | head -n1 || true)
    sleep "$SETTLE_SECONDS"
    a=$(proc_ticks "$pid"); xa=$([[ -n $xpid ]] && proc_ticks "$xpid" || echo 0)
    t0=$(date +%s.%N)
    sleep "$IDLE_SECONDS"
    b=$(proc_ticks "$pid"); xb=$([[ -n $xpid ]] && proc_ticks "$xpid" || echo 0)
    t1=$(date +%s.%N)
    # A program that died on the way reads as 0 ticks: no figure rather than a wrong one.
    kill -0 "$pid" 2>/dev/null && echo "$((b - a)) $((xb - xa)) $(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" >"$prefix.cpu"
}
export SETTLE_SECONDS IDLE_SECONDS

# Start-up to the first presented frame, RUNS runs: prints each and the verdict.
startup_runs() {  # label [ARGS...]
    local label=$1 i p rc ms med max verdict
    shift
    echo "(a) Start-up to the first presented frame, $label, $RUNS runs of 2 s each"
    local startups=()
    for i in $(seq "$RUNS"); do
        p=$work/start-$label-$i
        run_window 2 "$p" - -- "$SKYPOP" --stats --data-dir "$(mktemp -d "$work/data.XXXX")" "$@" || true
        rc=$(cat "$p.rc" 2>/dev/null || echo "?")
        ms=$(sed -n 's/^first frame presented after \(-\{0,1\}[0-9]*\) ms$/\1/p' "$p.out" 2>/dev/null | tail -n1)
        if [[ -z $ms ]]; then
            echo "  run $i: no 'first frame presented after' line (exit $rc); its output:"
            sed 's/^/    /' "$p.out" 2>/dev/null | tail -n 20
            continue
        fi
        echo "  run $i: first frame presented after $ms ms (exit status $rc)"
        [[ $ms -ge 0 ]] && startups+=("$ms")
    done
    if ((${#startups[@]} > 0)); then
        read -r med max < <(median_max "${startups[@]}")
        verdict=$([[ $max -lt $STARTUP_GOAL_MS ]] && echo met || echo MISSED)
        echo "  median $med ms, max $max ms over ${#startups[@]} runs; goal under $STARTUP_GOAL_MS ms: $verdict (by the max)"
    else
        echo "  no start-up figure; goal under $STARTUP_GOAL_MS ms: not measured"
    fi
}
startup_runs window
startup_runs fullscreen --fullscreen

echo
echo "(b) CPU of a still play scene, $IDLE_SECONDS s after $SETTLE_SECONDS s of settling"
p=$work/idle
run_window $((SETTLE_SECONDS + IDLE_SECONDS + 1)) "$p" idle_sample -- "$SKYPOP" --scene Main --stats --data-dir "$(mktemp -d "$work/data.XXXX")" || true
rc=$(cat "$p.rc" 2>/dev/null || echo "?")
if [[ ! -s $p.cpu ]]; then
    echo "  no figure: the program was not running for the whole window (exit $rc); its output:"
    sed 's/^/    /' "$p.out" 2>/dev/null | tail -n 20
    exit 1
fi
read -r own xown secs <"$p.cpu"
pct=$(awk -v t="$own" -v hz="$HZ" -v s="$secs" 'BEGIN { printf "%.1f", 100 * t / hz / s }')
xpct=$(awk -v t="$xown" -v hz="$HZ" -v s="$secs" 'BEGIN { printf "%.1f", 100 * t / hz / s }')
read -r tu ts te <"$p.time" || true
whole=$(awk -v u="$tu" -v s="$ts" -v e="$te" 'BEGIN { if (e > 0) printf "%.1f", 100 * (u + s) / e; else print "?" }')
frames=$(grep '^frame time ms' "$p.out" || true)
echo "  program: $(awk -v t="$own" -v hz="$HZ" 'BEGIN { printf "%.2f", t / hz }') s CPU in $secs s = $pct% of one core (exit status $rc)"
echo "  whole run with start-up (time): user ${tu}s sys ${ts}s wall ${te}s = $whole% of one core"
echo "  X server (Xvfb) over the same $IDLE_SECONDS s: $xpct% of one core (not counted against the goal)"
[[ -n $frames ]] && echo "  $frames"
verdict=$(awk -v p="$pct" -v g="$IDLE_GOAL_PCT" 'BEGIN { print (p < g ? "met" : "MISSED") }')
echo "  goal under $IDLE_GOAL_PCT% of one core: $verdict"
