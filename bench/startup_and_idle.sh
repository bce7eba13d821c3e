#!/usr/bin/env bash
# Two figures of the real program in a window, under a virtual X display:
#  (a) start-up to the first presented frame (SVG rasterising included): the line
#      "first frame presented after X ms" that --stats prints at exit, measured by the
#      program from the top of main. 5 runs, each ended with SIGINT after 2 s (SDL turns it
#      into a quit; the program saves and exits 0). Goal: under 300 ms.
#  (b) CPU time of a still play scene (behind its how-to-play card, nothing tapped, so nothing
#      moves) at 60 Hz: user+sys of the program's own process over 10 s, read from /proc
#      after 2 s of settling; and, for reference, time's user+sys for the whole run,
#      start-up included. The X server's own CPU (it receives every presented frame) is shown
#      apart. Goal: under 10% of one core.
#
# Usage: bench/startup_and_idle.sh
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=5
STARTUP_GOAL_MS=300
IDLE_GOAL_PCT=10
IDLE_SECONDS=10
SETTLE_SECONDS=2

SKYPOP=$PWD/build/release/skypop
if [[ ! -x $SKYPOP ]]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target skypop
fi
command -v xvfb-run >/dev/null || { echo "xvfb-run not found (Debian package xvfb)" >&2; exit 1; }
TIME=$(type -P time || true)  # the program, not the shell's keyword
[[ -n $TIME ]] || { echo "the time program is not installed (Debian package time)" >&2; exit 1; }
XVFB=(xvfb-run -a -s "-screen 0 1280x1024x24")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
HZ=$(getconf CLK_TCK)

# Runs the program in a fresh data folder for $1 seconds and ends it with SIGINT. The
# program is started as a job of a shell with job control on: a plain background job of a
# script has SIGINT ignored, and SDL would then never see it.
# Writes $2.out (its output), $2.rc (exit status), $2.time (time: user sys wall),
# $2.cpu (own and X server CPU ticks over the idle window when $3 is "idle").
run_skypop() {  # seconds prefix [idle]
    local data
    data=$(mktemp -d "$work/data.XXXX")
    "${XVFB[@]}" bash -c '
        set -m
        seconds=$1 prefix=$2 idle=$3 skypop=$4 data=$5 settle=$6 idle_s=$7 time=$8
        ticks() { awk "{ print \$14 + \$15 }" "/proc/$1/stat" 2>/dev/null || echo 0; }
        "$time" -f "%U %S %e" -o "$prefix.time" "$skypop" --stats --data-dir "$data" >"$prefix.out" 2>&1 &
        tpid=$!
        set +m  # the job keeps its SIGINT; no job notices in the output
        pid=""
        for _ in $(seq 100); do pid=$(pgrep -P "$tpid" -x skypop || true); [[ -n $pid ]] && break; sleep 0.01; done
        if [[ -z $pid ]]; then wait "$tpid"; echo $? >"$prefix.rc"; exit 0; fi
        if [[ $idle == idle ]]; then
            xpid=$(pgrep -f "^Xvfb ${DISPLAY} " | head -n1 || true)
            sleep "$settle"
            a=$(ticks "$pid"); xa=$( [[ -n $xpid ]] && ticks "$xpid" || echo 0 )
            t0=$(date +%s.%N)
            sleep "$idle_s"
            b=$(ticks "$pid"); xb=$( [[ -n $xpid ]] && ticks "$xpid" || echo 0 )
            t1=$(date +%s.%N)
            echo "$((b - a)) $((xb - xa)) $(awk -v a="$t0" -v b="$t1" "BEGIN { print b - a }")" >"$prefix.cpu"
            sleep 0.2
        else
            sleep "$seconds"
        fi
        kill -INT "$pid" 2>/dev/null || true
        wait "$tpid"; echo $? >"$prefix.rc"
    ' _ "$1" "$2" "${3:-}" "$SKYPOP" "$data" "$SETTLE_SECONDS" "$IDLE_SECONDS" "$TIME"
}

stat_line() {  # values... -> "median M max X"
    printf "%s\n" "$@" | sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[NR] }'
}

echo "(a) Start-up to the first presented frame, $RUNS runs of 2 s each"
startups=()
for i in $(seq "$RUNS"); do
    p=$work/start$i
    run_skypop 2 "$p"
    rc=$(cat "$p.rc" 2>/dev/null || echo "?")
    ms=$(sed -n 's/^first frame presented after \(-\{0,1\}[0-9]*\) ms$/\1/p' "$p.out" | tail -n1)
    if [[ -z $ms ]]; then
        echo "  run $i: no 'first frame presented after' line (exit $rc); its output:"
        sed 's/^/    /' "$p.out" | tail -n 20
        continue
    fi
    echo "  run $i: first frame presented after $ms ms (exit status $rc)"
    [[ $ms -ge 0 ]] && startups+=("$ms")
done
if (( ${#startups[@]} > 0 )); then
    read -r med max < <(stat_line "${startups[@]}")
    verdict=$([[ $max -lt $STARTUP_GOAL_MS ]] && echo met || echo MISSED)
    echo "  median $med ms, max $max ms over ${#startups[@]} runs; goal under $STARTUP_GOAL_MS ms: $verdict (by the max)"
else
    echo "  no start-up figure; goal under $STARTUP_GOAL_MS ms: not measured"
fi

echo
echo "(b) CPU of a still play scene, $IDLE_SECONDS s after $SETTLE_SECONDS s of settling"
p=$work/idle
run_skypop 0 "$p" idle
rc=$(cat "$p.rc" 2>/dev/null || echo "?")
if [[ ! -s $p.cpu ]]; then
    echo "  the program did not run; its output:"; sed 's/^/    /' "$p.out" | tail -n 20
    exit 1
fi
read -r own xown secs <"$p.cpu"
pct=$(awk -v t="$own" -v hz="$HZ" -v s="$secs" 'BEGIN { printf "%.1f", 100 * t / hz / s }')
xpct=$(awk -v t="$xown" -v hz="$HZ" -v s="$secs" 'BEGIN { printf "%.1f", 100 * t / hz / s }')
read -r tu ts te <"$p.time" || true
whole=$(awk -v u="$tu" -v s="$ts" -v e="$te" 'BEGIN { if (e > 0) printf "%.1f", 100 * (u + s) / e; else print "?" }')
frames=$(grep '^frame time ms:' "$p.out" || true)
echo "  program: $(awk -v t="$own" -v hz="$HZ" 'BEGIN { printf "%.2f", t / hz }') s CPU in $secs s = $pct% of one core (exit status $rc)"
echo "  whole run with start-up (time): user ${tu}s sys ${ts}s wall ${te}s = $whole% of one core"
echo "  X server (Xvfb) over the same $IDLE_SECONDS s: $xpct% of one core (not counted against the goal)"
[[ -n $frames ]] && echo "  $frames"
verdict=$(awk -v p="$pct" -v g="$IDLE_GOAL_PCT" 'BEGIN { print (p < g ? "met" : "MISSED") }')
echo "  goal under $IDLE_GOAL_PCT% of one core: $verdict"
