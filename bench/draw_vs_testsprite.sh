#!/usr/bin/env bash
# Frame time of our software renderer (bench/draw_bench) against SDL's own sprite test,
# testsprite2 (Debian package libsdl2-tests), at the same sprite count, sprite size (32x32),
# window size (540x960) and renderer (SDL's software one), under a virtual X display.
#
# Goal: ours within 1.1x of testsprite2's ms/frame in every cell (N = 100, 1,000, 5,000; both
# present paths). N = 0 (no sprites) is shown beside them for reference.
#
# A busy machine (other builds, other benchmarks) moves single figures by more than the 10% the
# goal allows, and it moves them for minutes at a time. So the two programs take turns: each
# cell is ROUNDS rounds of one run of each, the first of the pair alternating from round to
# round, and the verdict is on the median of the rounds' ratios; the spread (lowest and
# highest) shows how far one run could be trusted. All runs share one virtual display.
#
# testsprite2 draws until it is told to quit and prints its frame rate for each 5 seconds from
# the start of its loop (after its set-up), so a run lasts TS_SECONDS (at least 6, for one whole
# window) and ends with SIGTERM, which SDL turns into a quit. Ours runs BM_DrawSpritesWindow
# for OURS_SECONDS of frames after its own warm-up.
#
# Under Xvfb, SDL presents a software-rendered window through an OpenGL texture by default
# (Mesa's llvmpipe, which runs on several cores): "GL". SDL_FRAMEBUFFER_ACCELERATION=0 makes it
# put the pixels with MIT-SHM instead: "SHM". Both are measured, for both programs.
#
# Usage: bench/draw_vs_testsprite.sh    (ROUNDS=5, TS_SECONDS=6.5, OURS_SECONDS=3 by default)
# The whole script ends within 900 s whatever happens.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/window_lib.sh
bench_deadline 900 "$@"

ROUNDS=${ROUNDS:-5}
TS_SECONDS=${TS_SECONDS:-6.5}
OURS_SECONDS=${OURS_SECONDS:-3}
if awk -v s="$TS_SECONDS" 'BEGIN { exit !(s < 6) }'; then echo "TS_SECONDS must be at least 6" >&2; exit 2; fi
# N = 0 is for reference, outside the goal: both programs' clear, events and present alone,
# which tells what of a cell's gap is drawing.
SIZES=(0 100 1000 5000)
GOAL=1.1

BENCH=build/release/bench/draw_bench
TS=$(dpkg -L libsdl2-tests 2>/dev/null | grep '/testsprite2$' | head -n1 || true)
if [[ -z $TS || ! -x $TS ]]; then echo "testsprite2 not found (Debian package libsdl2-tests)" >&2; exit 1; fi
command -v xvfb-run >/dev/null || { echo "xvfb-run not found (Debian package xvfb)" >&2; exit 1; }

# Once, under one virtual display for every run below.
if [[ -z ${SKYPOP_BENCH_DISPLAY:-} ]]; then
    if [[ ! -x $BENCH ]]; then
        cmake --preset release >/dev/null
        cmake --build --preset release --target draw_bench
    fi
    export SKYPOP_BENCH_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# As in a desktop session; without it SDL complains while it looks for Wayland.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# env's arguments for a present path.
present_env() { [[ $1 == SHM ]] && echo SDL_FRAMEBUFFER_ACCELERATION=0 || echo -u SDL_FRAMEBUFFER_ACCELERATION; }

# ms/frame of one draw_bench benchmark run.
run_ours() {  # benchmark mode n
    local csv=$work/ours.csv
    # shellcheck disable=SC2046 # present_env gives separate words
    env $(present_env "$2") timeout -k 5 120 "$BENCH" --benchmark_filter="^$1/$3/" \
        --benchmark_min_time="$OURS_SECONDS" --benchmark_out="$csv" --benchmark_out_format=csv \
        >"$csv.log" 2>&1 || { cat "$csv.log" >&2; return 1; }
    awk -F, -v want="\"$1/$3/real_time\"" '$1 == want { printf "%.3f\n", $3 }' "$csv"
}

# testsprite2's ms/frame over its first 5-second window.
run_ts() {  # mode n
    local log=$work/ts.log
    # It finds icon.bmp beside itself or in the current folder.
    # shellcheck disable=SC2046 # present_env gives separate words
    (cd "$(dirname "$TS")" && env $(present_env "$1") timeout -k 5 -s TERM "$TS_SECONDS" "$TS" \
        --renderer software --geometry 540x960 "$2" >"$log" 2>&1) || true
    awk '/frames per second/ && !done { printf "%.3f\n", 1000 / $2; done = 1 }' "$log"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print ""; else printf "%.3f\n", a / b }'; }

echo "draw_bench against testsprite2: $ROUNDS rounds a cell, the two taking turns; ${TS_SECONDS}s a testsprite2 run,"
echo "${OURS_SECONDS}s of frames a draw_bench run. About $(( ${#SIZES[@]} * 2 * ROUNDS * 16 / 60 + 1 )) minutes."
declare -A drawonly
for n in "${SIZES[@]}"; do drawonly[$n]=$(run_ours BM_DrawSprites GL "$n" || true); done

rows=()
verdicts=()
all_met=1
for mode in GL SHM; do
    for n in "${SIZES[@]}"; do
        ours=() ts=() ratios=()
        for ((r = 0; r < ROUNDS; r++)); do
            if ((r % 2 == 0)); then
                o=$(run_ours BM_DrawSpritesWindow "$mode" "$n" || true); t=$(run_ts "$mode" "$n")
            else
                t=$(run_ts "$mode" "$n"); o=$(run_ours BM_DrawSpritesWindow "$mode" "$n" || true)
            fi
            [[ -n $o ]] && ours+=("$o")
            [[ -n $t ]] && ts+=("$t")
            q=$(ratio "$o" "$t")
            [[ -n $q ]] && ratios+=("$q")
        done
        if ((${#ratios[@]} == 0)); then
            ((n == 0)) && continue
            rows+=("$(printf "%-4s %-5s | %-24s | %-24s | %-22s |" "$mode" "$n" "-" "-" "not measured")")
            verdicts+=("$mode N=$n: not measured")
            all_met=0
            continue
        fi
        read -r om olo ohi < <(median_min_max "${ours[@]}")
        read -r tm tlo thi < <(median_min_max "${ts[@]}")
        read -r qm qlo qhi < <(median_min_max "${ratios[@]}")
        met=$(awk -v q="$qm" -v g="$GOAL" 'BEGIN { print (q <= g ? "met" : "MISSED") }')
        if ((n == 0)); then
            met="reference"
        elif [[ $met != met ]]; then
            all_met=0
        fi
        rows+=("$(printf "%-4s %-5s | %7.3f (%6.3f-%6.3f) | %7.3f (%6.3f-%6.3f) | %5.3fx (%5.3f-%5.3f)%s | %s" \
            "$mode" "$n" "$om" "$olo" "$ohi" "$tm" "$tlo" "$thi" "$qm" "$qlo" "$qhi" \
            "$( ((${#ratios[@]} < ROUNDS)) && echo " ${#ratios[@]}/$ROUNDS rounds" )" "$met")")
        ((n > 0)) && verdicts+=("$mode N=$n: ${qm}x ($met)")
    done
done

cat <<EOF

What each number includes (all 540x960, sprites 32x32, alpha blended, moving each frame):
  ours, window : draw_bench BM_DrawSpritesWindow: clear + N balloon draws through our renderer
                 into a shown window, events pumped, every frame presented.
  testsprite2  : clear, a few test points, lines and 4 rect+copy, N copies of icon.bmp, events
                 pumped, every frame presented; its own frame counter.
  ours, draw   : BM_DrawSprites, the same drawing into a surface in memory: no window, no
                 present, no events (one run; shown for where the window's time goes).
Each cell: median over the rounds, (lowest-highest) beside it; the ratio is each round's pair.
N = 0 draws no sprite: what is left is the clear, events and the present.

EOF
printf "%-4s %-5s | %-24s | %-24s | %-22s | %s\n" "" "N" "ours window ms/frame" "testsprite2 ms/frame" "ratio ours/ts2" "goal ${GOAL}x"
printf -- "----------------------------------------------------------------------------------------------------\n"
for row in "${rows[@]}"; do echo "$row"; done
echo
printf "ours, draw only (no window), ms/frame:"
for n in "${SIZES[@]}"; do printf "  N=%s %s" "$n" "${drawonly[$n]:--}"; done
echo
echo
echo "Goal: ours within ${GOAL}x of testsprite2's ms/frame in every cell: $( ((all_met)) && echo met || echo MISSED )"
for v in "${verdicts[@]}"; do echo "  $v"; done
