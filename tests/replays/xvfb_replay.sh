#!/usr/bin/env bash
# A game played in the real window, recorded and replayed:
#   1. under a virtual X server, with sound (SDL's disk audio driver) and a
#      busy loop on every core, the game is played with xdotool (New Game,
#      steering, a bar, Esc, Yes, the game-over picture, a name for the
#      table, then View High Scores) with --record; at the table, which
#      shows the new name and score, the window is pictured and then closed
#      the way a window manager closes it;
#   2. the recording replays headless three times, each with status 0 and
#      the same dump;
#   3. the recording replays in the window (--replay): when it is over, the
#      window shows the same picture as the recording's last, pixel for
#      pixel; Esc then leaves;
#   4. a game played without --record, left through Exit Game, is kept as
#      replays/last.zrp and, its score in the table, replays/best-RANK.zrp;
#      both replay headless with status 0.
# Arguments: BUILD_DIR SOURCE_DIR [OUT_DIR]  (OUT_DIR keeps the replay and
# the pictures; default a temporary directory).
set -u
BUILD=$(cd "${1:?build dir}" && pwd) || exit 1
SRC=$(cd "${2:?source dir}" && pwd) || exit 1
GAME=$BUILD/bin/zumpek
HEADLESS=$BUILD/bin/zumpek-headless
XWD2PNG=$SRC/tools/xshot/xwd2png.py
PNGCMP=$SRC/tools/xshot/pngcmp.py
INFO=$SRC/tests/replays/zrp_info.py

for tool in Xvfb xdotool xwd python3 cc; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: needs $tool"; exit 0; }
done
[ -x "$GAME" ] && [ -x "$HEADLESS" ] || { echo "FAIL: build zumpek and zumpek-headless first"; exit 1; }

TMP=$(mktemp -d)
OUT=${3:-$TMP/out}
mkdir -p "$OUT"
XVFB_PID="" GAME_PID="" BUSY_PIDS=""
cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
  for p in $BUSY_PIDS; do kill "$p" 2>/dev/null; done
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT
die() { echo "FAIL: $*"; [ -s "$TMP/err.txt" ] && tail -5 "$TMP/err.txt"; exit 1; }

cc "$SRC/tools/xshot/wm_close.c" -o "$TMP/wm_close" -lX11 2>"$TMP/cc.log" || { echo "SKIP: no libx11-dev"; exit 0; }

. "$SRC/tools/xshot/xvfb.sh"
xvfb_start 800x600 "$TMP/xvfb.log" || die "$XVFB_ERROR"

# A home of our own: the game's settings (written on a first start) are
# neither the developer's nor left in the developer's home; the player's
# files go to the working directory.
mkdir -p "$TMP/home/.config"
export HOME=$TMP/home XDG_CONFIG_HOME=$TMP/home/.config
unset ZUMPEK_USER_DIR

RUN=$TMP/run
cp -r "$BUILD/data" "$RUN"
rm -f "$RUN/score.scr"

start_game() {   # ARGS...: the game in $RUN, with sound into a file
  : >"$TMP/err.txt"
  (cd "$RUN" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$TMP/audio.raw" \
     exec timeout -k 5 300 "$GAME" "$@") >"$TMP/out.txt" 2>"$TMP/err.txt" &
  GAME_PID=$!
  WIN=""
  for _ in $(seq 150); do
    WIN=$(xdotool search --onlyvisible --name '^Zum - Pek$' 2>/dev/null | head -1)
    [ -n "$WIN" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || die "the game ended before its window opened"
    sleep 0.2
  done
  [ -n "$WIN" ] || die "no window"
  xdotool windowfocus --sync "$WIN" 2>/dev/null || true
}
press() { xdotool windowfocus "$WIN" 2>/dev/null; xdotool key --clearmodifiers --delay 120 "$@"; }
shot() { xwd -id "$WIN" -silent >"$TMP/win.xwd" && python3 "$XWD2PNG" "$TMP/win.xwd" "$1" --size 640x480 >/dev/null; }
# Waits until two pictures a little apart are the same: the screen is still.
shot_still() {
  local out=$1 prev=$TMP/prev.png
  shot "$prev" || return 1
  for _ in $(seq 50); do
    sleep 0.4
    shot "$out" || return 1
    python3 "$PNGCMP" "$out" "$prev" >/dev/null 2>&1 && return 0
    cp "$out" "$prev"
  done
  return 1
}
wait_end() {   # waits up to $1 s for the game to end (a hang guard: a busy machine takes its time); sets STATUS
  local end=$((SECONDS + $1))
  while kill -0 "$GAME_PID" 2>/dev/null; do
    [ "$SECONDS" -lt "$end" ] || die "the game did not end"
    sleep 0.2
  done
  wait "$GAME_PID"; STATUS=$?; GAME_PID=""
}

# ---- 1. The recording, on a loaded machine -------------------------------
CORES=$(nproc)
for _ in $(seq "$CORES"); do
  (exec timeout 200 sh -c 'while :; do :; done') &
  BUSY_PIDS="$BUSY_PIDS $!"
done
start_game --record "$OUT/window.zrp"
sleep 3
press Return                    # New Game
sleep 2.5
for dir in Left Up Right space Up Left Down Right Down Left Up Right Up; do
  press "$dir"; sleep 0.5
done
press Escape; sleep 0.8
press y; sleep 1.5              # the game-over picture
press space; sleep 1.5          # the table, the new score's row
xdotool type --clearmodifiers --delay 150 "Replay"
press Return; sleep 3           # back at the title and its menu
press Down Down Return; sleep 1 # View High Scores
shot_still "$OUT/recorded-last.png" || die "no still picture of the recording's last screen"
"$TMP/wm_close" "$WIN" || die "could not close the window"
wait_end 120
for p in $BUSY_PIDS; do kill "$p" 2>/dev/null; done
wait $BUSY_PIDS 2>/dev/null
BUSY_PIDS=""
echo "recorded with $CORES busy cores: status $STATUS, audio $(stat -c %s "$TMP/audio.raw" 2>/dev/null || echo 0) bytes"
[ -s "$OUT/window.zrp" ] || die "no replay was written"
python3 "$INFO" "$OUT/window.zrp"
grep -q . "$TMP/err.txt" && { echo "game's standard error:"; cat "$TMP/err.txt"; }

# ---- 2. Headless, three times --------------------------------------------
rm -f "$RUN/score.scr"   # a replay brings its own table
for i in 1 2 3; do
  "$HEADLESS" --dir "$RUN" --replay "$OUT/window.zrp" --dump-at-exit "$OUT/headless-$i.json" \
     --shot-at-exit "$OUT/headless-$i.png" >/dev/null 2>"$TMP/hl.txt"
  st=$?
  echo "headless replay $i: status $st: $(cat "$TMP/hl.txt")"
  [ $st -eq 0 ] || die "headless replay $i ended with $st"
done
cmp -s "$OUT/headless-1.json" "$OUT/headless-2.json" && cmp -s "$OUT/headless-1.json" "$OUT/headless-3.json" \
  || die "the three headless replays ended in different states"
[ -e "$RUN/score.scr" ] && die "a replay wrote the score table"
python3 "$PNGCMP" "$OUT/headless-1.png" "$OUT/recorded-last.png" >/dev/null \
  || die "the headless replay's last screen differs from the recording's"
echo "headless replay's last screen identical to the recording's"

# ---- 3. In the window ------------------------------------------------------
start_game --replay "$OUT/window.zrp"
for _ in $(seq 300); do
  grep -q "replay is over" "$TMP/err.txt" && break
  kill -0 "$GAME_PID" 2>/dev/null || die "the window's replay ended before its last picture"
  sleep 0.2
done
grep -q "replay is over" "$TMP/err.txt" || die "the window's replay did not come to its end"
shot_still "$OUT/replayed-last.png" || die "no still picture of the replay's end"
python3 "$PNGCMP" "$OUT/replayed-last.png" "$OUT/recorded-last.png" || die "the replay's last screen differs from the recording's"
echo "window replay: $(grep replay "$TMP/err.txt" | head -1); last screen identical to the recording's"
press Escape
wait_end 120
echo "window replay left with Esc: status $STATUS"
[ $STATUS -eq 0 ] || die "status $STATUS"
[ -e "$RUN/score.scr" ] && die "the window's replay wrote the score table"

# ---- 4. Kept without asking -------------------------------------------------
start_game
sleep 3
press Return; sleep 2.5
press Left; sleep 0.6; press Up; sleep 1.5
press Escape; sleep 0.8
press y; sleep 1.5
press space; sleep 1.5
xdotool type --clearmodifiers --delay 150 "Kept"
press Return; sleep 3
press Up Return; sleep 1
press y
wait_end 120
[ $STATUS -eq 0 ] || die "the kept game ended with $STATUS"
ls "$RUN/replays" | tr '\n' ' '; echo
for f in "$RUN"/replays/last.zrp "$RUN"/replays/best-*.zrp; do
  [ -s "$f" ] || die "no $(basename "$f")"
  "$HEADLESS" --dir "$RUN" --replay "$f" >/dev/null 2>"$TMP/hl.txt" || die "$(basename "$f"): $(cat "$TMP/hl.txt")"
  echo "$(basename "$f"): $(cat "$TMP/hl.txt")"
done
echo "xvfb replay ok"
