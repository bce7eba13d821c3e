#!/usr/bin/env bash
# Frame time of our software renderer (bench/draw_bench) against SDL's own sprite test,
# testsprite2 (Debian package libsdl2-tests), at the same sprite count, sprite size (32x32),
# window size (540x960) and renderer (SDL's software one), under a virtual X display.
#
# Goal: ours within 1.1x of testsprite2's ms/frame.
#
# testsprite2 draws until it is told to quit (its --iterations only stops the sprites moving
# after N frames), and prints its frame rate every 5 seconds. So each run lasts RUN_SECONDS,
# ends with SIGTERM (SDL turns it into a quit), and the 5-second windows after the first
# (which holds its start-up) are averaged.
#
# Under Xvfb, SDL presents a software-rendered window through an OpenGL texture by default
# (Mesa's llvmpipe, which runs on several cores). SDL_FRAMEBUFFER_ACCELERATION=0 makes it
# put the pixels with MIT-SHM instead. Both are measured, for both programs.
#
# Usage: bench/draw_vs_testsprite.sh            (RUN_SECONDS=16 by default, at least 11)
# The whole script ends within 420 s whatever happens.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/window_lib.sh
bench_deadline 420 "$@"

RUN_SECONDS=${RUN_SECONDS:-16}
if (( RUN_SECONDS < 11 )); then echo "RUN_SECONDS must be at least 11" >&2; exit 2; fi
SIZES=(100 1000 5000)
GOAL=1.1

BENCH=build/release/bench/draw_bench
if [[ ! -x $BENCH ]]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target draw_bench
fi
TS=$(dpkg -L libsdl2-tests 2>/dev/null | grep '/testsprite2$' | head -n1 || true)
if [[ -z $TS || ! -x $TS ]]; then echo "testsprite2 not found (Debian package libsdl2-tests)" >&2; exit 1; fi
command -v xvfb-run >/dev/null || { echo "xvfb-run not found (Debian package xvfb)" >&2; exit 1; }
XVFB=(xvfb-run -a -s "-screen 0 1280x1024x24")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# As in a desktop session; without it SDL complains while it looks for Wayland.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Median ms/frame of one draw_bench benchmark from its CSV output.
ours_ms() {  # csv name n
    awk -F, -v want="\"$2/$3/real_time_median\"" '$1 == want { printf "%.3f\n", $3 }' "$1"
}

run_ours() {  # mode(default|shm) filter csv
    local envs=()
    [[ $1 == shm ]] && envs=(SDL_FRAMEBUFFER_ACCELERATION=0)
    env "${envs[@]}" timeout -k 5 150 "${XVFB[@]}" "$BENCH" --benchmark_filter="$2" --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=true --benchmark_out="$3" --benchmark_out_format=csv \
        >"$3.log" 2>&1 || { cat "$3.log" >&2; exit 1; }
}

# testsprite2's ms/frame over its 5-second windows after the first.
run_ts() {  # mode n
    local envs=() log=$work/ts_$1_$2.log
    [[ $1 == shm ]] && envs=(SDL_FRAMEBUFFER_ACCELERATION=0)
    # It finds icon.bmp beside itself or in the current folder.
    (cd "$(dirname "$TS")" && env "${envs[@]}" "${XVFB[@]}" timeout -k 5 -s TERM "$RUN_SECONDS" "$TS" \
        --renderer software --geometry 540x960 "$2" >"$log" 2>&1) || true
    awk '/frames per second/ { n++; if (n > 1) { sum += $2; k++ } }
         END { if (k) printf "%.3f\n", 1000 / (sum / k); }' "$log"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v g="$GOAL" 'BEGIN { if (r == "-") print "?"; else print (r <= g ? "met" : "MISSED") }'; }

echo "Running draw_bench (3 repetitions each) and testsprite2 (${RUN_SECONDS}s a run, ${#SIZES[@]} sizes, 2 present modes)..."
run_ours default '^BM_DrawSprites(Window)?/' "$work/ours_default.csv"
run_ours shm '^BM_DrawSpritesWindow/' "$work/ours_shm.csv"
declare -A tsms
for mode in default shm; do
    for n in "${SIZES[@]}"; do tsms[$mode,$n]=$(run_ts "$mode" "$n"); done
done

cat <<EOF

What each number includes (all 540x960, sprites 32x32, alpha blended, moving each frame):
  ours, draw only : bench/draw_bench BM_DrawSprites: clear + N balloon draws through our
                    renderer into a surface in memory, SDL's queue flushed. No window, no
                    present, no events.
  ours, window    : BM_DrawSpritesWindow: the same into a shown window, events pumped and
                    every frame presented.
  testsprite2     : clear, a few test points, lines and 4 rect+copy, N copies of icon.bmp,
                    events pumped, every frame presented; its own frame counter.
  present path    : "GL" = SDL's default under Xvfb, the window surface shown through an
                    OpenGL texture (llvmpipe, on extra cores); "SHM" = SDL_FRAMEBUFFER_ACCELERATION=0,
                    put straight with MIT-SHM.
  Medians of 3 for ours; mean of the 5-second windows after the first for testsprite2.

EOF
printf "%-7s %-5s | %12s %12s | %12s | %10s %10s\n" "present" "N" "ours draw" "ours window" "testsprite2" "ratio draw" "ratio win"
printf "%-7s %-5s | %12s %12s | %12s | %10s %10s\n" "" "" "ms/frame" "ms/frame" "ms/frame" "/ts2" "/ts2"
printf -- "-------------------------------------------------------------------------------------------\n"
summary=()
for mode in default shm; do
    label=GL; [[ $mode == shm ]] && label=SHM
    for n in "${SIZES[@]}"; do
        draw=""
        [[ $mode == default ]] && draw=$(ours_ms "$work/ours_default.csv" BM_DrawSprites "$n")
        win=$(ours_ms "$work/ours_$mode.csv" BM_DrawSpritesWindow "$n")
        ts=${tsms[$mode,$n]}
        rd=$(ratio "$draw" "$ts")
        rw=$(ratio "$win" "$ts")
        printf "%-7s %-5s | %12s %12s | %12s | %10s %10s\n" "$label" "$n" "${draw:--}" "${win:--}" "${ts:--}" "$rd" "$rw"
        [[ $mode == default ]] && summary+=("N=$n: draw only ${rd}x ($(verdict "$rd")), window ${rw}x ($(verdict "$rw"))")
        [[ $mode == shm ]] && summary+=("N=$n SHM: window ${rw}x ($(verdict "$rw"))")
    done
done
echo
echo "Goal: ours within ${GOAL}x of testsprite2's ms/frame."
for line in "${summary[@]}"; do echo "  $line"; done
