#!/bin/bash
# What the game's window costs: runs bench/sdl_load (idle and redraw) and the
# bare SDL2 reference bench/sdl_bare under a private Xvfb for SECONDS each and
# prints CPU use (% of one core, from utime+stime in /proc/PID/stat), peak
# RSS (VmHWM) and the thread count, with each figure as a ratio to the bare
# window's. The last row runs with an audio device (SDL's dummy driver).
#
#   bench/window_load.sh [BUILD_DIR] [SECONDS]
set -u
build=${1:-build}
secs=${2:-20}
bin=$build/bin
for p in sdl_load sdl_bare; do
    if [ ! -x "$bin/$p" ]; then
        echo "window_load: $bin/$p not built" >&2
        exit 2
    fi
done
command -v Xvfb > /dev/null || { echo "window_load: Xvfb not installed" >&2; exit 2; }

# A display of our own.
. "$(dirname "$0")/../tools/xshot/xvfb.sh"
xvfb_log=$(mktemp)
# The window's state that the game keeps at exit goes to a scratch place.
XDG_STATE_HOME=$(mktemp -d)
export XDG_STATE_HOME
trap 'xvfb_stop; rm -f "$xvfb_log"; rm -rf "$XDG_STATE_HOME"' EXIT
xvfb_start 1600x1200 "$xvfb_log" || { echo "window_load: $XVFB_ERROR" >&2; exit 1; }

hz=$(getconf CLK_TCK)

# cpu_ticks PID: utime + stime (fields 14 and 15; the name in brackets may hold blanks)
cpu_ticks() {
    sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

# measure NAME CMD...: prints "NAME cpu% rss_kb threads"
measure() {
    local name=$1
    shift
    "$@" > /dev/null 2> "/tmp/window_load.$$.$name.log" &
    local pid=$!
    sleep 1.5   # start-up (window, audio device) is not the steady cost
    local c1 t1 c2 t2 rss threads
    c1=$(cpu_ticks $pid)
    t1=$(date +%s.%N)
    sleep "$secs"
    c2=$(cpu_ticks $pid)
    t2=$(date +%s.%N)
    rss=$(awk '/^VmHWM:/ { print $2 }' /proc/$pid/status)
    threads=$(awk '/^Threads:/ { print $2 }' /proc/$pid/status)
    wait $pid
    local status=$?
    if [ $status -ne 0 ]; then
        echo "window_load: $name ended with status $status" >&2
        cat "/tmp/window_load.$$.$name.log" >&2
    fi
    echo "$name $(awk -v a="$c1" -v b="$c2" -v s="$t1" -v e="$t2" -v hz="$hz" \
        'BEGIN { print (b - a) / hz / (e - s) * 100 }') $rss $threads"
}

run=$((secs + 3))
results=$(
    measure bare "$bin/sdl_bare" $run
    measure idle "$bin/sdl_load" idle $run
    measure redraw "$bin/sdl_load" redraw $run
    # This machine may have no sound card; SDL's dummy device runs the
    # audio thread and our callback at a real device's pace.
    SDL_AUDIODRIVER=dummy measure redraw+snd "$bin/sdl_load" redraw $run
)
grep -h presents /tmp/window_load.$$.*.log 2> /dev/null
rm -f /tmp/window_load.$$.*.log

echo "$results" | awk -v secs="$secs" '
    { name[NR] = $1; cpu[NR] = $2; rss[NR] = $3; thr[NR] = $4 }
    END {
        printf "window load under Xvfb 1600x1200, %d s each, window 1280x960 (2x)\n", secs
        printf "%-10s %9s %10s %8s %12s %10s\n", "program", "cpu %", "peak MB", "threads", "cpu / bare", "rss / bare"
        for (i = 1; i <= NR; i++)
            printf "%-10s %9.2f %10.1f %8d %12.2f %10.2f\n", name[i], cpu[i], rss[i] / 1024, thr[i],
                   (cpu[1] > 0 ? cpu[i] / cpu[1] : 0), rss[i] / rss[1]
        printf "goals: idle < 1 %%, redraw < 2.5 %% of one core\n"
    }'
