#!/bin/bash
# What the real game costs: runs build/bin/zumpek in a scratch copy of the
# data directory under a private Xvfb and measures
#   - CPU use (% of one core: the run time of all its threads, from
#     /proc/PID/task/*/schedstat, else utime+stime from /proc/PID/stat) idling in the
#     menu for SECONDS and playing a scripted game (Enter for New Game, then
#     an arrow key every second, Space now and then) for SECONDS,
#   - peak memory (VmHWM) and the thread count,
#   - the time from start to the window and from the window to the title's
#     first frame (the program's own ZUMPEK_TRACE_STARTUP=1 lines; "start"
#     is the program's first instruction, "launch" this script's fork),
#   - wake-ups a second of each thread (voluntary context switches, from
#     /proc/PID/task/*/status) in the menu and in play,
#   - the time from the window to the title's first frame with no
#     score.scr while another process writes to the same disk (dd with
#     conv=fsync), over 5 starts (GAME_LOAD_STARTS),
#   - frame pacing: BIOS-tick frames (the frame loop's waits for the next
#     tick, counted by ZUMPEK_TRACE_FRAMES=1 and read on SIGUSR1) against
#     18.2065 a second, over 2 x SECONDS of play with the sound on, then as
#     long with the sound off (S), where only the platform can lose a tick.
# The same run measures two references of our own on the same machine:
# bench/sdl_bare (a whole frame presented at every tick, sleeping between)
# and bench/sdl_busy (the same frames from a loop that spins on the clock),
# so each figure is also a ratio.
#
#   bench/game_load.sh [BUILD_DIR] [SECONDS]     (default build, 30)
#
# GAME_LOAD_STARTS=N makes the starts with the disk busy N (default 5).
# GAME_LOAD_ONLY=startup measures only the start-up, in a minute or less:
# the first start on the new display (no settings yet, so the default ones
# are written before the window), then N starts each on the display now in
# use with the disk quiet and no score.scr, quiet with a score.scr, and busy
# with no score.scr. The first start on a new Xvfb pays for the server's
# own first use of its screen memory; the others are the figures to compare.
#
# Prints every figure and exits 0 whatever they are; non-zero only when a
# program could not be run or ended badly.
set -u
build=${1:-build}
secs=${2:-30}
play=$((2 * secs))
starts=${GAME_LOAD_STARTS:-5}
only=${GAME_LOAD_ONLY:-}
case "$only" in
    "" | startup) ;;
    *) echo "game_load: GAME_LOAD_ONLY is 'startup' or unset, not '$only'" >&2; exit 2 ;;
esac
case "$starts" in
    "" | *[!0-9]* | 0) echo "game_load: GAME_LOAD_STARTS is a count of starts, not '$starts'" >&2; exit 2 ;;
esac
bin=$build/bin
needed="zumpek sdl_bare sdl_busy"
[ "$only" = startup ] && needed=zumpek
for p in $needed; do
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

# On the build's disk, not a memory file system: the start-up figure is
# about writing to a disk another process keeps busy.
work=$(mktemp -d "$(cd "$build" && pwd)/game_load.XXXXXX")
cp -a "$build/data" "$work/data"
rm -f "$work/data/score.scr"
# A home of our own: the game writes its default settings on a first start
# and reads them on every start; the developer's own (a full screen, a
# scale, the sound off) must neither change the figures nor be touched.
# The player's files go to the working directory, the scratch copy.
mkdir -p "$work/home/.config"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
unset ZUMPEK_USER_DIR

# A display of our own.
. "$(dirname "$0")/../tools/xshot/xvfb.sh"
game=
cleanup() {
    [ -n "$game" ] && kill "$game" 2> /dev/null
    [ -n "${ddpid:-}" ] && kill "$ddpid" 2> /dev/null
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
xvfb_start 1600x1200 "$work/xvfb.log" || { echo "game_load: $XVFB_ERROR" >&2; exit 1; }
# No sound card here; SDL's dummy device runs the audio thread and our
# callback at a real device's pace.
export SDL_AUDIODRIVER=dummy

# The window the references open: 1280x960, whatever the settings say.
gameopts="--window --scale 2"
hz=$(getconf CLK_TCK)
failed=0

now() { date +%s.%N; }
# CPU time in ns: the threads' run times (exact), else utime + stime (fields
# 14 and 15 of stat, in clock ticks; the name in brackets may hold blanks)
cpu_ns() {
    if [ -r "/proc/$1/schedstat" ]; then
        cat /proc/$1/task/*/schedstat 2> /dev/null | awk '{ t += $1 } END { printf "%.0f", t }'
    else
        sed 's/^.*) //' "/proc/$1/stat" | awk -v hz="$hz" '{ printf "%.0f", ($12 + $13) * 1e9 / hz }'
    fi
}
# cpu_pct NS1 NS2 T1 T2
cpu_pct() { awk -v a="$1" -v b="$2" -v s="$3" -v e="$4" 'BEGIN { printf "%.2f", (b - a) / 1e9 / (e - s) * 100 }'; }
status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }
# switches PID: "TID NAME VOLUNTARY" for each thread
switches() {
    local t
    for t in /proc/$1/task/*; do
        echo "${t##*/} $(tr ' ' '_' < "$t/comm" 2> /dev/null) $(awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$t/status" 2> /dev/null)"
    done
}
# wakeups BEFORE AFTER SECONDS: "name=N.N/s ..." per thread, busiest first
wakeups() {
    awk -v s="$3" 'NR == FNR { a[$1] = $3; next }
        { n[$1] = $2; d[$1] = ($3 - ($1 in a ? a[$1] : 0)) / s }
        END { for (t in d) printf "%s %.1f\n", n[t], d[t] }' <(echo "$1") <(echo "$2") |
        sort -k2 -rn | awk '{ printf "%s%s=%s/s", (NR > 1 ? " " : ""), $1, $2 } END { print "" }'
}
# most WAKEUPS: the busiest thread's figure
most() { echo "$1" | tr ' ' '\n' | sed 's/.*=//; s,/s,,' | sort -rn | head -n 1; }
# word LOG PATTERN N: the N-th word of the last line matching PATTERN
word() { grep -E "$2" "$1" | tail -n 1 | awk -v n="$3" '{ print $n }'; }
# press SECONDS: an arrow key a second, Space every fourth
keys=(Right Down Left Up Right Up Left Down)
press() {
    local i k
    for ((i = 0; i < $1; i++)); do
        k=${keys[$((i % ${#keys[@]}))]}
        if [ $((i % 4)) -eq 3 ]; then k="$k space"; fi
        xdotool key $k
        sleep 1
    done
}

# ---- Starts up to the title ----
# Starts of the game, each in a fresh copy of the data that stays until the
# end; each start ends as soon as the title's first frame is up. The
# settings are the ones the first start of the script wrote.
# title_starts LABEL N [SCORE_FILE]: appends the N window-to-title figures
# (ms) to the variable `titles`; the copies have no score.scr, or a copy of
# SCORE_FILE.
title_starts() {
    local i w f d
    for ((i = 1; i <= $2; i++)); do
        d=$work/$1$i
        rm -rf "$d"
        cp -a "$build/data" "$d"
        rm -f "$d/score.scr"
        [ -n "${3:-}" ] && cp "$3" "$d/score.scr"
        (cd "$d" && exec env ZUMPEK_TRACE_STARTUP=1 "$bin/zumpek" $gameopts) > /dev/null 2> "$d.err" &
        game=$!
        for _ in $(seq 100); do grep -q 'first present at' "$d.err" && break; sleep 0.05; done
        kill -TERM $game 2> /dev/null
        wait $game 2> /dev/null
        game=
        w=$(word "$d.err" 'window at' 4)
        f=$(word "$d.err" 'first present at' 5)
        [ -n "$w" ] && [ -n "$f" ] && titles="$titles $(awk -v a="$w" -v b="$f" 'BEGIN { printf "%.1f", b - a }')"
    done
}
busy_titles() {
    (while :; do dd if=/dev/zero of="$work/dd.bin" bs=1M count=64 conv=fsync 2> /dev/null; done) &
    ddpid=$!
    sleep 1
    titles=
    title_starts t "$starts"
    kill $ddpid 2> /dev/null
    wait $ddpid 2> /dev/null
    ddpid=
    rm -f "$work/dd.bin"
}
median() { echo $1 | tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : -1) }'; }
worst() { echo $1 | tr ' ' '\n' | sort -n | tail -n 1; }

if [ "$only" = startup ]; then
    printf "game start-up under Xvfb 1600x1200, window 1280x960 (2x); load average %s\n" "$(cut -d' ' -f1-3 /proc/loadavg)"
    printf "%-46s %8s %8s  %s\n" "title's first frame, ms after the window" median worst "each start"
    # The first start on this display, the settings written first.
    titles=
    title_starts first 1
    first=$titles
    [ -f "$work/first1/score.scr" ] || { echo "game_load: the game wrote no score.scr" >&2; exit 1; }
    titles=
    title_starts q "$starts"
    quiet=$titles
    # With the default table the first start wrote.
    titles=
    title_starts s "$starts" "$work/first1/score.scr"
    scored=$titles
    busy_titles
    row() { printf "%-46s %8s %8s %s\n" "$1" "$(median "$2")" "$(worst "$2")" "$2"; }
    row "first start on a new display, no settings yet" "$first"
    row "disk quiet, no score.scr ($starts starts)" "$quiet"
    row "disk quiet, score.scr there ($starts starts)" "$scored"
    row "dd writing beside it, no score.scr ($starts)" "$titles"
    [ -n "$first" ] && [ -n "$quiet" ] && [ -n "$scored" ] && [ -n "$titles" ] || exit 1
    exit 0
fi

# ---- The game ----
glog=$work/game.err
t_launch=$(now)
(cd "$work/data" && exec env ZUMPEK_TRACE_STARTUP=1 ZUMPEK_TRACE_FRAMES=1 "$bin/zumpek" $gameopts) > /dev/null 2> "$glog" &
game=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Zum - Pek$' 2> /dev/null | head -n 1)
if [ -z "$wid" ]; then
    echo "game_load: the game's window did not appear" >&2
    cat "$glog" >&2
    exit 1
fi
sleep 2   # the title animation, then the menu waits for a key

c1=$(cpu_ns $game); t1=$(now); w1=$(switches $game)
sleep "$secs"
c2=$(cpu_ns $game); t2=$(now); w2=$(switches $game)
menu_cpu=$(cpu_pct "$c1" "$c2" "$t1" "$t2")
menu_wake=$(wakeups "$w1" "$w2" "$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')")

xdotool windowfocus "$wid" 2> /dev/null
sleep 0.2
xdotool key Return   # New Game
sleep 1.5            # the board is drawn, the first life waits a second
kill -USR1 $game     # frame counts: start of play, sound on
c1=$(cpu_ns $game); t1=$(now); w1=$(switches $game)
press "$secs"
c2=$(cpu_ns $game); t2=$(now); w2=$(switches $game)
press "$secs"
kill -USR1 $game     # end of play with sound
play_cpu=$(cpu_pct "$c1" "$c2" "$t1" "$t2")
play_wake=$(wakeups "$w1" "$w2" "$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')")
xdotool key s        # sound off
sleep 0.3
kill -USR1 $game
press "$play"
kill -USR1 $game     # end of play without sound
game_rss=$(status_field $game VmHWM)
game_thr=$(status_field $game Threads)
xdotool key ctrl+F5  # a screenshot of the game in play, kept by the platform
sleep 0.3
kill -TERM $game     # the window system's quit: the game leaves as "Exit Game" does
wait $game
st=$?
game=
if [ $st -ne 0 ]; then
    echo "game_load: the game ended with status $st" >&2
    cat "$glog" >&2
    failed=1
fi
shots=$(ls "$work/data/screenshots" 2> /dev/null | wc -l)

win_ms=$(word "$glog" 'window at' 4)
win_real=$(grep 'window at' "$glog" | sed 's/.*realtime \([0-9.]*\).*/\1/')
title_ms=$(word "$glog" 'first present at' 5)
# The SIGUSR1 lines: zumpek: frames N missed M away A late L worst W ms presents P tick K at T ms
grep 'zumpek: frames' "$glog" | awk '{ print $3, $5, $7, $9, $11, $16, $18 }' > "$work/frames"

# ---- The title while another process writes to the disk ----
busy_titles
title_med=$(median "$titles")
title_max=$(worst "$titles")

# ---- The references ----
# ref NAME: runs it for the play time; prints "cpu rss threads window_ms first_ms frames run_ms"
ref() {
    local name=$1 log=$work/$1.err
    "$bin/$name" $((play + 2)) > /dev/null 2> "$log" &
    local pid=$!
    sleep 1.5
    local a b s e
    a=$(cpu_ns $pid); s=$(now)
    sleep "$secs"
    b=$(cpu_ns $pid); e=$(now)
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
    echo "$(cpu_pct "$a" "$b" "$s" "$e") $rss $thr $(word "$log" 'window at' 4)" \
         "$(word "$log" 'first present at' 5) $(word "$log" ' frames ' 3) $(word "$log" ' frames ' 5)"
}
read -r bare_cpu bare_rss bare_thr bare_win bare_first bare_frames bare_run <<< "$(ref sdl_bare)"
read -r busy_cpu busy_rss busy_thr busy_win busy_first busy_frames busy_run <<< "$(ref sdl_busy)"

# ---- Figures ----
awk -v secs="$secs" -v play="$play" -v launch="$t_launch" -v win_real="${win_real:-0}" \
    -v gpc="$play_cpu" -v gmc="$menu_cpu" -v grss="$game_rss" -v gthr="$game_thr" \
    -v gwin="${win_ms:-0}" -v gtitle="${title_ms:-0}" \
    -v bc="$bare_cpu" -v brss="$bare_rss" -v bthr="$bare_thr" -v bwin="$bare_win" -v bfirst="$bare_first" \
    -v bfr="$bare_frames" -v brun="$bare_run" \
    -v uc="$busy_cpu" -v urss="$busy_rss" -v uthr="$busy_thr" -v uwin="$busy_win" -v ufirst="$busy_first" \
    -v ufr="$busy_frames" -v urun="$busy_run" -v shots="$shots" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
    -v mw="$(most "$menu_wake")" -v pw="$(most "$play_wake")" -v tmed="${title_med:--1}" -v tmax="${title_max:--1}" -v nstarts="$starts" '
    function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
    function row(name, g, b, u, target, fmt) {
        printf "%-30s " fmt " " fmt " " fmt " %10s %10s %8s\n", name, g, b, u, ratio(g, b), ratio(g, u), target
    }
    # frames short of 18.2065 a second, per minute
    # (a frame at the start and one at each tick that began within the run)
    function short_per_min(frames, run_s) { return run_s > 0 ? (int(run_s * 1193182 / 65536) + 1 - frames) * 60 / run_s : 0 }
    # one window of play between two trace lines
    function pacing(label, i, j,   s, f, m, a, k) {
        s = (T[j] - T[i]) / 1000
        f = F[j] - F[i]; m = M[j] - M[i]; a = A[j] - A[i]; k = K[j] - K[i]
        printf "%-14s %5d frames in %5.1f s, %d ticks passed (%.1f at 18.2065/s)\n", label, f, s, k, s * 1193182 / 65536
        printf "%-14s %5d ticks missed by frames that overran: %.1f a minute\n", "", m, (s > 0 ? m * 60 / s : 0)
        printf "%-14s %5d ticks away from the frame loop (a life lost, the next one starting)\n", "", a
        printf "%-14s %5d wake-ups over 2 ms late; the latest %.1f ms after its tick\n", "", L[j] - L[i], W[j]
    }
    BEGIN {
        n = 0
        while ((getline line < "'"$work/frames"'") > 0) {
            split(line, v, " ")
            n++; F[n] = v[1]; M[n] = v[2]; A[n] = v[3]; L[n] = v[4]; W[n] = v[5]; K[n] = v[6]; T[n] = v[7]
        }
        printf "game load under Xvfb 1600x1200, window 1280x960 (2x), SDL dummy audio; load average %s\n", load
        printf "cpu over %d s each; frames over %d s of play with sound, %d s without\n", secs, play, play
        printf "%-30s %10s %10s %10s %10s %10s %8s\n", "figure", "game", "bare", "busy", "game/bare", "game/busy", "target"
        row("cpu % of a core, play", gpc, bc, uc, "<= 1.0", "%10.2f")
        row("cpu % of a core, menu", gmc, bc, uc, "<= 0.2", "%10.2f")
        printf "%-30s %10.1f %43s %8s\n", "wake-ups a second, menu", mw, "", "< 5"
        printf "%-30s %10.1f %43s %8s\n", "wake-ups a second, play", pw, "", "< 60"
        printf "%-30s %10.1f %43s %8s\n", "title ms, disk busy (median)", tmed, "", "<= 15"
        printf "%-30s %10.1f %43s\n", "title ms, disk busy (worst of " nstarts ")", tmax, "" 
        row("peak memory MB (VmHWM)", grss / 1024, brss / 1024, urss / 1024, "< 25", "%10.1f")
        row("threads", gthr, bthr, uthr, "", "%10d")
        row("window, ms from start", gwin, bwin, uwin, "< 60", "%10.1f")
        row("first frame, ms after window", gtitle - gwin, bfirst - bwin, ufirst - uwin, "< 100", "%10.1f")
        printf "%-30s %10.1f   (from this script'"'"'s fork: dynamic loading included)\n", "window, ms from launch", (win_real - launch) * 1000
        # The figure of the game without sound, where only the platform can lose a
        # tick (with sound the effects of the game itself block frames; see below).
        quiet_lost = n >= 4 && T[4] > T[3] ? (M[4] - M[3]) * 60000 / (T[4] - T[3]) : -1
        printf "%-30s %10.1f %10.1f %10.1f %10s %10s %8s\n", "frames lost a minute", quiet_lost, \
            short_per_min(bfr, brun / 1000), short_per_min(ufr, urun / 1000), "", "", "<= 1"
        printf "\nframe pacing of the game (BIOS-tick frames: the frame loop'"'"'s waits for the next tick;\n"
        printf "the references count their presents, one a tick)\n"
        if (n >= 4) {
            pacing("with sound", 1, 2)
            pacing("without sound", 3, 4)
        } else {
            printf "  (the trace lines are missing)\n"
        }
        printf "game: %d screenshot(s) saved by Ctrl+F5\n", shots
    }'
echo "wake-ups a second by thread, menu: $menu_wake"
echo "wake-ups a second by thread, play: $play_wake"
echo "title ms after the window, disk busy, $starts starts:$titles"
exit $failed
