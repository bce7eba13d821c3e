#!/usr/bin/env bash
# CPU of the real program in a 1080x1920 window while a game is played, under a virtual X
# display, in both present paths: "GL" (SDL's default under Xvfb, the picture shown through
# an OpenGL texture drawn by Mesa's llvmpipe on the CPU) and "SHM"
# (SDL_FRAMEBUFFER_ACCELERATION=0, the picture put straight into the X server with MIT-SHM).
#
# Each run starts the play scene, taps its how-to-play card, then clicks with xdotool every
# 0.7 s at points spread over the field where balloons rise (real X mouse events, as a
# player's), and measures from /proc the user+sys CPU of the program's process (every thread,
# llvmpipe's included) over MEASURE_SECONDS after SETTLE_SECONDS. The X server's CPU is shown
# apart. Frame times come from the program's --stats line (frames after the first second).
#
# Goals: under 50% of one core in both paths; no frame over 33 ms after the first second.
# The whole script ends within 120 s whatever happens.
#
# Usage: bench/play_window.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/window_lib.sh
bench_deadline 120 "$@"

CPU_GOAL_PCT=50
FRAME_GOAL_MS=33
SETTLE_SECONDS=3
MEASURE_SECONDS=10
TAP_SECONDS=0.7
export XVFB_SCREEN=1200x2000  # room for the whole 1080x1920 window and its title bar

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
window_bench_setup "$work"
command -v xdotool >/dev/null || { echo "xdotool not found (Debian package xdotool)" >&2; exit 1; }

# Taps through the run and samples CPU: PREFIX.cpu gets "own-ticks x-ticks seconds taps".
play_and_sample() {  # pid prefix
    local pid=$1 prefix=$2 win="" xpid a b xa xb t0 t1 taps=0 i end
    [[ -n $pid ]] || return 0
    win=$(window_of "$pid")
    [[ -n $win ]] || return 0
    read -r ww wh < <(xdotool getwindowgeometry "$win" | awk '/Geometry/ { split($2, g, "x"); print g[1], g[2] }')
    # Points across the lower two thirds of the field, where the balloons pass.
    local xs=(0.30 0.55 0.75 0.45 0.20 0.65 0.50 0.35 0.80) ys=(0.75 0.60 0.45 0.85 0.55 0.70 0.40 0.65 0.50)
    tap() { xdotool mousemove --window "$win" "$1" "$2" click 1 2>/dev/null && taps=$((taps + 1)); }
    sleep 0.5
    tap $((ww / 2)) $((wh / 2))  # the how-to-play card: the game starts
    xpid=$(pgrep -f "^Xvfb ${DISPLAY} " | head -n1 || true)
    end=$(awk -v s="$SETTLE_SECONDS" -v m="$MEASURE_SECONDS" -v t="$(date +%s.%N)" 'BEGIN { printf "%.3f", t + s + m }')
    i=0
    local sampled=0 start
    start=$(date +%s.%N)
    while awk -v e="$end" -v t="$(date +%s.%N)" 'BEGIN { exit !(t < e) }'; do
        if ((sampled == 0)) && awk -v s="$start" -v d="$SETTLE_SECONDS" -v t="$(date +%s.%N)" 'BEGIN { exit !(t >= s + d) }'; then
            a=$(proc_ticks "$pid"); xa=$([[ -n $xpid ]] && proc_ticks "$xpid" || echo 0)
            t0=$(date +%s.%N); sampled=1; taps=0
        fi
        tap "$(awk -v f="${xs[i % 9]}" -v w="$ww" 'BEGIN { printf "%d", f * w }')" \
            "$(awk -v f="${ys[i % 9]}" -v h="$wh" 'BEGIN { printf "%d", f * h }')"
        i=$((i + 1))
        # On a schedule, not a fixed sleep: the clicks themselves take time.
        sleep "$(awk -v s="$start" -v i="$i" -v d="$TAP_SECONDS" -v t="$(date +%s.%N)" 'BEGIN { w = s + i * d - t; printf "%.3f", (w > 0 ? w : 0) }')"
    done
    b=$(proc_ticks "$pid"); xb=$([[ -n $xpid ]] && proc_ticks "$xpid" || echo 0)
    t1=$(date +%s.%N)
    ((sampled)) && kill -0 "$pid" 2>/dev/null &&
        echo "$((b - a)) $((xb - xa)) $(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }') $taps" >"$prefix.cpu"
}
export SETTLE_SECONDS MEASURE_SECONDS TAP_SECONDS

echo "1080x1920 window in play, clicks every ${TAP_SECONDS}s; CPU over ${MEASURE_SECONDS}s after ${SETTLE_SECONDS}s"
printf "%-8s | %10s %10s | %6s | %-60s\n" "present" "program" "X server" "clicks" "frames after the first second (--stats)"
printf -- "-----------------------------------------------------------------------------------------------------------\n"
verdicts=()
for mode in GL SHM; do
    envs=()
    [[ $mode == SHM ]] && envs=(SDL_FRAMEBUFFER_ACCELERATION=0)
    p=$work/$mode
    run_window $((SETTLE_SECONDS + MEASURE_SECONDS + 3)) "$p" play_and_sample "${envs[@]}" -- \
        "$SKYPOP" --scene Main --size 1080x1920 --stats --data-dir "$(mktemp -d "$work/data.XXXX")" || true
    frames=$(sed -n 's/^frame time ms[^:]*: //p' "$p.out" 2>/dev/null | tail -n1)
    if [[ ! -s $p.cpu ]]; then
        printf "%-8s | no figure (exit %s); the program's last lines:\n" "$mode" "$(cat "$p.rc" 2>/dev/null || echo "?")"
        grep -v '^ALSA' "$p.out" 2>/dev/null | tail -n 10 | sed 's/^/    /'
        verdicts+=("$mode: not measured")
        continue
    fi
    read -r own xown secs taps <"$p.cpu"
    # No click landed (the window went before the clicker found it): the game sat still on its
    # first card, and its CPU share says nothing about play.
    if ((taps == 0)); then
        printf "%-8s | no figure: no click reached the window\n" "$mode"
        verdicts+=("$mode: not measured (no click reached the window)")
        continue
    fi
    pct=$(awk -v t="$own" -v hz="$HZ" -v s="$secs" 'BEGIN { printf "%.1f", 100 * t / hz / s }')
    xpct=$(awk -v t="$xown" -v hz="$HZ" -v s="$secs" 'BEGIN { printf "%.1f", 100 * t / hz / s }')
    printf "%-8s | %9s%% %9s%% | %6s | %-60s\n" "$mode" "$pct" "$xpct" "$taps" "${frames:-none}"
    maxms=$(sed -n 's/.* max \([0-9.]*\).*/\1/p' <<<"$frames")
    cpu_ok=$(awk -v p="$pct" -v g="$CPU_GOAL_PCT" 'BEGIN { print (p <= g ? "met" : "MISSED") }')
    frame_ok=$(awk -v m="${maxms:-999}" -v g="$FRAME_GOAL_MS" 'BEGIN { print (m <= g ? "met" : "MISSED") }')
    verdicts+=("$mode: CPU ${pct}% (goal ${CPU_GOAL_PCT}%: $cpu_ok), longest frame ${maxms:-?} ms (goal ${FRAME_GOAL_MS} ms: $frame_ok)")
done
echo
for v in "${verdicts[@]}"; do echo "  $v"; done
