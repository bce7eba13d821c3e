# Shared by the bench scripts that run the real program in a window under a virtual X display.
# Sourced, not run. Every wait here has an end: a loaded machine gives slow figures, never a
# script that hangs.

# Runs the calling script again under `timeout`, once, so that it ends within LIMIT seconds
# whatever happens. timeout signals its whole process group: the virtual display and every
# program started below go with it.
bench_deadline() {  # LIMIT "$@"
    local limit=$1
    shift
    [[ -n ${SKYPOP_BENCH_DEADLINE:-} ]] && return 0
    export SKYPOP_BENCH_DEADLINE=$limit
    local rc=0
    timeout -k 10 "$limit" bash "$0" "$@" || rc=$?
    ((rc == 124 || rc == 137)) && echo "$(basename "$0"): stopped at its time limit of $limit s" >&2
    exit "$rc"
}

# CPU ticks (user + system, every thread) of a process; 0 once it is gone.
proc_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# The id of the program's visible window, once it is mapped (up to 4 s); empty when it never is.
window_of() {  # pid
    local win=""
    for _ in $(seq 200); do
        win=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1 || true)
        [[ -n $win ]] && break
        sleep 0.02
    done
    echo "$win"
}

# Runs `skypop ARGS...` in a window for SECONDS under its own virtual display, then ends it
# with SIGTERM, which SDL turns into a quit (the program saves and exits 0). A background job
# of a script has SIGINT ignored, SIGTERM it keeps. While it runs, HOOK (a shell function;
# "-" for none) is called with the program's pid (empty when it could not be found in time)
# and PREFIX; it runs inside the display, so it may use xdotool, and sees exported variables.
# Writes PREFIX.out (the program's output), PREFIX.rc (its exit status; 137 when it ignored
# SIGTERM and was killed) and PREFIX.time ("user sys wall" of the program, from time).
# NAME=VALUE words before -- go into the program's environment.
run_window() {  # SECONDS PREFIX HOOK [NAME=VALUE...] -- ARGS...
    local seconds=$1 prefix=$2 hook=$3
    shift 3
    local envs=()
    while (($#)) && [[ $1 != -- ]]; do envs+=("$1"); shift; done
    shift
    # The display's start-up and the program's own are inside this too.
    # xvfb-run is a plain sh script, which passes no shell functions on: the hook goes as text.
    local functions=""
    [[ $hook != - ]] && functions=$(declare -f proc_ticks window_of "$hook")
    timeout -k 5 $((seconds + 30)) xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1280x1024}x24" bash -c '
        seconds=$1 prefix=$2 hook=$3 time=$4
        eval "$5"
        shift 5
        envs=()
        while (($#)) && [[ $1 != -- ]]; do envs+=("$1"); shift; done
        shift
        env "${envs[@]}" "$time" -f "%U %S %e" -o "$prefix.time" \
            timeout --preserve-status -k 3 -s TERM "$seconds" "$@" >"$prefix.out" 2>&1 &
        tpid=$!
        pid=""
        for _ in $(seq 300); do  # up to 3 s for a loaded machine to start it
            t=$(pgrep -P "$tpid" -x timeout || true)
            [[ -n $t ]] && pid=$(pgrep -P "$t" || true)
            [[ -n $pid ]] && break
            sleep 0.01
        done
        [[ $hook != - ]] && "$hook" "$pid" "$prefix"
        wait "$tpid"
        echo $? >"$prefix.rc"
    ' _ "$seconds" "$prefix" "$hook" "$TIME" "$functions" "${envs[@]}" -- "$@"
}

# Checks for what the window benchmarks need, builds the program when missing, and sets
# SKYPOP, TIME and a private XDG_RUNTIME_DIR under WORK (which the caller removes).
window_bench_setup() {  # WORK
    SKYPOP=$PWD/build/release/skypop
    if [[ ! -x $SKYPOP ]]; then
        cmake --preset release >/dev/null
        cmake --build --preset release --target skypop
    fi
    command -v xvfb-run >/dev/null || { echo "xvfb-run not found (Debian package xvfb)" >&2; exit 1; }
    TIME=$(type -P time || true)  # the program, not the shell's keyword
    [[ -n $TIME ]] || { echo "the time program is not installed (Debian package time)" >&2; exit 1; }
    # As in a desktop session; without it SDL complains while it looks for Wayland.
    export XDG_RUNTIME_DIR=$1/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    HZ=$(getconf CLK_TCK)
}

# "median min max" of numbers.
median_min_max() {
    printf "%s\n" "$@" | sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'
}

# "median max" of numbers.
median_max() { median_min_max "$@" | awk '{ print $1, $3 }'; }
