#!/bin/bash
# What the real game costs: runs build/bin/zumpek in a scratch copy of the
# data directory under a private Xvfb and measures
#   - CPU use (% of one core, utime+stime from /proc/PID/stat) idling in the
#     menu for SECONDS and playing a scripted game (Enter for New Game, then
#     an arrow key every second, Space now and then) for SECONDS,
#   - peak memory (VmHWM) and the thread count,
#   - the time from start to the window and from the window to the title's
#     first frame (the program's own ZUMPEK_TRACE_STARTUP=1 lines; "start"
#     is the program's first instruction, "launch" this script's fork),
#   - frame pacing over 2 x SECONDS of play: BIOS-tick frames (the frame
#     loop's waits for the next tick, counted by ZUMPEK_TRACE_FRAMES=1 and
#     read on SIGUSR1) against 18.2065 a second.
# The same run builds nothing but measures two references of our own on the
# same machine: bench/sdl_bare (whole frames presented at every tick,
# sleeping between) and bench/sdl_busy (the same frames from a loop that
# spins on the clock), so each figure is also a ratio.
#
#   bench/game_load.sh [BUILD_DIR] [SECONDS]     (default build, 30)
#
# Exits 0 whatever the figures are; non-zero only when a program could not
# be run or ended badly.
set -u
build=${1:-build}
secs=${2:-30}
play=$((2 * secs))
bin=$build/bin
for p in zumpek sdl_bare sdl_busy; do
    if [ ! -x "$bin/$p" ]; then
        echo "game_load: $bin/$p not built" >&2
        exit 2
    fi
done
[ -d "$build/data" ] || { echo "game_load: $build/data missing" >&2; exit 2; }
for c in Xvfb xdotool; do
    command -v $c > /dev/null || { echo "game_load: $c not installed" >&2; exit 2; }
done
bin=$(cd "$bin" && pwd)

work=$(mktemp -d /tmp/game_load.XXXXXX)
cp -a "$build/data" "$work/data"

# A display number nobody uses.
n=87
while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
Xvfb :$n -screen 0 1600x1200x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
game=
cleanup() {
    [ -n "$game" ] && kill "$game" 2> /dev/null
    kill $xvfb 2> /dev/null
    wait $xvfb 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
export DISPLAY=:$n
# No sound card here; SDL's dummy device runs the audio thread and our
# callback at a real device's pace.
export SDL_AUDIODRIVER=dummy

hz=$(getconf CLK_TCK)
failed=0

now() { date +%s.%N; }
# utime + stime (fields 14 and 15; the name in brackets may hold blanks)
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
# cpu_pct TICKS1 TICKS2 T1 T2
cpu_pct() { awk -v a="$1" -v b="$2" -v s="$3" -v e="$4" -v hz="$hz" 'BEGIN { printf "%.2f", (b - a) / hz / (e - s) * 100 }'; }
status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }
# field LOG PATTERN N: the N-th word of the last line matching PATTERN
field() { grep -E "$2" "$1" | tail -n 1 | awk -v n="$3" '{ print $n }'; }

# ---- The game ----
glog=$work/game.err
t_launch=$(now)
(cd "$work/data" && exec env ZUMPEK_TRACE_STARTUP=1 ZUMPEK_TRACE_FRAMES=1 "$bin/zumpek") > /dev/null 2> "$glog" &
game=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Zum - Pek$' 2> /dev/null | head -n 1)
if [ -z "$wid" ]; then
    echo "game_load: the game's window did not appear" >&2
    cat "$glog" >&2
    exit 1
fi
sleep 2   # the title animation, then the menu waits for a key

c1=$(cpu_ticks $game); t1=$(now)
sleep "$secs"
c2=$(cpu_ticks $game); t2=$(now)
menu_cpu=$(cpu_pct "$c1" "$c2" "$t1" "$t2")

xdotool windowfocus "$wid" 2> /dev/null
sleep 0.2
xdotool key Return   # New Game
sleep 1.5            # the board is drawn, the first life waits a second
kill -USR1 $game
c1=$(cpu_ticks $game); t1=$(now)
keys=(Right Down Left Up Right Up Left Down)
for ((i = 0; i < play; i++)); do
    if [ $i -eq "$secs" ]; then
        c2=$(cpu_ticks $game); t2=$(now)
    fi
    k=${keys[$((i % ${#keys[@]}))]}
    if [ $((i % 4)) -eq 3 ]; then k="$k space"; fi
    xdotool key $k
    sleep 1
done
kill -USR1 $game
play_cpu=$(cpu_pct "$c1" "$c2" "$t1" "$t2")
game_rss=$(status_field $game VmHWM)
game_thr=$(status_field $game Threads)
xdotool key ctrl+F5   # a screenshot of the game in play, kept by the platform
sleep 0.3
kill -TERM $game      # the window system's quit: the game leaves as "Exit Game" does
wait $game
st=$?
game=
if [ $st -ne 0 ]; then
    echo "game_load: the game ended with status $st" >&2
    cat "$glog" >&2
    failed=1
fi
shots=$(ls "$work/data/screenshots" 2> /dev/null | wc -l)

win_ms=$(field "$glog" 'window at' 4)
win_real=$(grep 'window at' "$glog" | sed 's/.*realtime \([0-9.]*\).*/\1/')
title_ms=$(field "$glog" 'first present at' 5)
launch_ms=$(awk -v a="$t_launch" -v b="$win_real" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
title_after=$(awk -v a="$win_ms" -v b="$title_ms" 'BEGIN { printf "%.1f", b - a }')
# The two SIGUSR1 lines: frames N missed M late L worst W ms presents P tick K at T ms
read -r f1 m1 k1 ms1 < <(grep 'zumpek: frames' "$glog" | sed -n 1p | awk '{ print $3, $5, $14, $16 }')
read -r f2 m2 k2 ms2 < <(grep 'zumpek: frames' "$glog" | sed -n 2p | awk '{ print $3, $5, $14, $16 }')
worst=$(grep 'zumpek: frames' "$glog" | sed -n 2p | awk '{ print $9 }')
game_frames=$(awk -v a="${f1:-0}" -v b="${f2:-0}" -v s="${ms1:-0}" -v e="${ms2:-1}" \
    'BEGIN { printf "%d %.1f %.2f", b - a, (e - s) / 1000, (e - s) / 1000 * 1193182 / 65536 }')
game_missed=$(( ${m2:-0} - ${m1:-0} ))
game_ticks=$(( ${k2:-0} - ${k1:-0} ))

# ---- The references ----
# ref NAME: runs it for the play time; prints "cpu rss threads window_ms first_ms frames run_ms"
ref() {
    local name=$1 log=$work/$1.err
    "$bin/$name" $((play + 2)) > /dev/null 2> "$log" &
    local pid=$!
    sleep 1.5
    local a b s e
    a=$(cpu_ticks $pid); s=$(now)
    sleep "$secs"
    b=$(cpu_ticks $pid); e=$(now)
    local rss thr
    rss=$(status_field $pid VmHWM)
    thr=$(status_field $pid Threads)
    wait $pid
    local st=$?
    if [ $st -ne 0 ]; then
        echo "game_load: $name ended with status $st" >&2
        cat "$log" >&2
        failed=1
    fi
    echo "$(cpu_pct "$a" "$b" "$s" "$e") $rss $thr $(field "$log" 'window at' 4) \
$(field "$log" 'first present at' 5) $(field "$log" 'frames' 3) $(field "$log" 'frames' 5)"
}
read -r bare_cpu bare_rss bare_thr bare_win bare_first bare_frames bare_run <<< "$(ref sdl_bare)"
read -r busy_cpu busy_rss busy_thr busy_win busy_first busy_frames busy_run <<< "$(ref sdl_busy)"

# ---- Figures ----
awk -v secs="$secs" -v play="$play" \
    -v gpc="$play_cpu" -v gmc="$menu_cpu" -v grss="$game_rss" -v gthr="$game_thr" \
    -v gwin="$win_ms" -v glaunch="$launch_ms" -v gtitle="$title_after" \
    -v gframes="$game_frames" -v gmissed="$game_missed" -v gticks="$game_ticks" -v gworst="$worst" \
    -v bc="$bare_cpu" -v brss="$bare_rss" -v bthr="$bare_thr" -v bwin="$bare_win" -v bfirst="$bare_first" \
    -v bfr="$bare_frames" -v brun="$bare_run" \
    -v uc="$busy_cpu" -v urss="$busy_rss" -v uthr="$busy_thr" -v uwin="$busy_win" -v ufirst="$busy_first" \
    -v ufr="$busy_frames" -v urun="$busy_run" -v shots="$shots" '
    function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
    # frames short of 18.2065 a second, per minute
    function short_per_min(frames, run_s) { return run_s > 0 ? (run_s * 1193182 / 65536 - frames) * 60 / run_s : 0 }
    BEGIN {
        split(gframes, g, " ")   # frames, seconds, expected
        gshort = short_per_min(g[1], g[2])
        bshort = short_per_min(bfr, brun / 1000)
        ushort = short_per_min(ufr, urun / 1000)
        printf "game load under Xvfb 1600x1200, window 1280x960 (2x), SDL dummy audio\n"
        printf "cpu over %d s each; frames over %d s of play\n", secs, play
        printf "%-28s %10s %10s %10s %10s %10s %12s\n", "figure", "game", "bare", "busy", "game/bare", "game/busy", "target"
        printf "%-28s %10.2f %10.2f %10.2f %10s %10s %12s\n", "cpu % of a core, play", gpc, bc, uc, ratio(gpc, bc), ratio(gpc, uc), "< 2.5"
        printf "%-28s %10.2f %10.2f %10.2f %10s %10s %12s\n", "cpu % of a core, menu", gmc, bc, uc, ratio(gmc, bc), ratio(gmc, uc), "< 1"
        printf "%-28s %10.1f %10.1f %10.1f %10s %10s %12s\n", "peak memory MB (VmHWM)", grss / 1024, brss / 1024, urss / 1024, ratio(grss, brss), ratio(grss, urss), "< 25"
        printf "%-28s %10d %10d %10d %10s %10s %12s\n", "threads", gthr, bthr, uthr, ratio(gthr, bthr), ratio(gthr, uthr), ""
        printf "%-28s %10.1f %10.1f %10.1f %10s %10s %12s\n", "window, ms from start", gwin, bwin, uwin, ratio(gwin, bwin), ratio(gwin, uwin), "< 60"
        printf "%-28s %10.1f %10s %10s %10s %10s %12s\n", "window, ms from launch", glaunch, "-", "-", "", "", ""
        printf "%-28s %10.1f %10.1f %10.1f %10s %10s %12s\n", "first frame, ms after window", gtitle, bfirst - bwin, ufirst - uwin, ratio(gtitle, bfirst - bwin), ratio(gtitle, ufirst - uwin), "< 100"
        printf "%-28s %10d %10d %10d %10s %10s %12s\n", "frames counted", g[1], bfr, ufr, "", "", ""
        printf "%-28s %10.1f %10.1f %10.1f %10s %10s %12s\n", "over seconds", g[2], brun / 1000, urun / 1000, "", "", ""
        printf "%-28s %10.1f %10.1f %10.1f %10s %10s %12s\n", "frames short, per minute", gshort, bshort, ushort, "", "", "<= 1"
        printf "game: %d ticks passed, %d missed by a frame that overran, latest wake-up %s ms after its tick\n", gticks, gmissed, gworst
        printf "game: frames are BIOS-tick frames (the frame loop'"'"'s waits for the next tick); references count presents\n"
        printf "game: %d screenshot(s) saved by Ctrl+F5\n", shots
    }'
exit $failed
