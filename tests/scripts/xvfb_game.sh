#!/usr/bin/env bash
# Plays the real game (the SDL window) under a virtual X server, driven with
# xdotool like a player would:
#   run 1: title and menu -> New Game -> a few seconds of steering -> Esc ->
#          Yes -> game-over picture -> a key -> name entry (type a name with
#          a correction and a refused character, Enter) -> menu -> Exit Game
#          -> Yes: status 0 and the exit box on standard output.
#   run 2: the same data on a larger screen, where the window opens at a
#          larger scale: View High Scores shows the new name -> a key ->
#          menu -> Exit Game -> Yes.
# Each stage is waited for by looking at the window (a screenshot every few
# tenths of a second until its colours show the stage) and kept as a picture
# in BUILD_DIR/xvfb-shots (or $ZP_SHOTS). The static screens (title with the
# menu, the high-score table) are compared pixel for pixel with the headless
# backend's picture of the same screen, and the game-over picture with the
# picture file itself.
# Arguments: BUILD_DIR SOURCE_DIR
# Environment: ZP_XVFB_SCREEN (run 1, default 800x600, where the window opens
# at 1x), ZP_XVFB_SCREEN2 (run 2, default 1280x1024: 2x), ZP_XVFB_LIMIT
# (seconds for everything, default 900), ZP_XVFB_PATIENCE (each stage's
# time limit is this many times its usual time, default 4). The limits are
# there to stop a run that hangs, not to time the game: a busy machine
# takes longer for every stage, and the limits leave it that room.
set -u
BUILD=$(cd "${1:?build dir}" && pwd) || exit 1
SRC=$(cd "${2:?source dir}" && pwd) || exit 1
GAME=$BUILD/bin/zumpek
HEADLESS=$BUILD/bin/zumpek-headless
IMAGE=$BUILD/bin/zumpek-image
DATA=$BUILD/data
XWD2PNG=$SRC/tools/xshot/xwd2png.py
PNGCMP=$SRC/tools/xshot/pngcmp.py
SHOTS=${ZP_SHOTS:-$BUILD/xvfb-shots}
SCREEN1=${ZP_XVFB_SCREEN:-800x600}
SCREEN2=${ZP_XVFB_SCREEN2:-1280x1024}
LIMIT=${ZP_XVFB_LIMIT:-900}
PATIENCE=${ZP_XVFB_PATIENCE:-4}
NAME_TYPED="Xvfb Tesz"          # then BackSpace, then "ter+!" ...
NAME_STORED="Xvfb Tester!"      # ... and '+' is not a name character

# Colours of the game's palette as the window shows them.
BLUE=0000aa GREY=aaaaaa YELLOW=ffff55

# --- What the run needs ---------------------------------------------------
missing=""
for tool in Xvfb xdotool xwd python3; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
[ -z "$missing" ] || { echo "FAIL: needs$missing (apt-get install xvfb xdotool x11-apps python3)"; exit 1; }
if grep -qs '^ZUMPEK_SDL:BOOL=OFF' "$BUILD/CMakeCache.txt"; then
  echo "FAIL: $BUILD is configured with ZUMPEK_SDL=OFF: there is no real game to play"
  exit 1
fi
for f in "$GAME" "$HEADLESS" "$IMAGE"; do
  [ -x "$f" ] || { echo "FAIL: no $f (build the game with SDL2, and the tools)"; exit 1; }
done
[ -s "$DATA/nivel1.bin" ] || { echo "FAIL: no data in $DATA (build the 'data' target)"; exit 1; }

TMP=$(mktemp -d)
# The game reads and on its first start writes its config file, and at
# every exit its window's state: here scratch ones, never the player's,
# however the script is started.
export XDG_CONFIG_HOME="$TMP/config" XDG_STATE_HOME="$TMP/state"
XVFB_PID="" GAME_PID="" WATCHDOG_PID="" WIN=""
cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "$WATCHDOG_PID" ] && kill "$WATCHDOG_PID" 2>/dev/null
  # A game that does not leave on TERM is killed for good.
  if [ -n "$GAME_PID" ]; then
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.2; done
    kill -KILL "$GAME_PID" 2>/dev/null
  fi
  wait 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT
trap 'echo "FAIL: stopped (signal, or more than ${LIMIT}s in all)"; exit 1' INT TERM HUP

# The whole run may take LIMIT seconds; the watchdog stops the script after
# that (its cleanup ends the game and the X server) and quits on its own
# when the script has gone.
(
  end=$((SECONDS + LIMIT))
  while [ "$SECONDS" -lt "$end" ]; do
    sleep 1
    kill -0 $$ 2>/dev/null || exit 0
  done
  kill -TERM $$ 2>/dev/null
) &
WATCHDOG_PID=$!

mkdir -p "$SHOTS"
rm -f "$SHOTS"/*.png

die() {
  echo "FAIL: $*"
  if [ -n "$GAME_PID" ] && ! kill -0 "$GAME_PID" 2>/dev/null; then
    wait "$GAME_PID"
    echo "the game ended with status $?"
    GAME_PID=""
  fi
  if [ -s "$TMP/out.txt" ]; then
    echo "--- the game's standard output ---"; head -c 2000 "$TMP/out.txt"
  fi
  if [ -s "$TMP/err.txt" ]; then
    echo "--- the game's standard error ---"; tail -c 2000 "$TMP/err.txt"
  fi
  echo "(pictures so far: $SHOTS)"
  exit 1
}

# --- A virtual screen on a free display number ----------------------------
# shellcheck source=../../tools/xshot/xvfb.sh
. "$SRC/tools/xshot/xvfb.sh"
start_xvfb() {
  SCREEN=$1
  XVFB_PREFIX="timeout -k 5 $((LIMIT + 30))" xvfb_start "$SCREEN" "$TMP/xvfb.log" || die "$XVFB_ERROR"
}
stop_xvfb() { xvfb_stop; }

# --- The game -------------------------------------------------------------
# start_game DIR: runs the game in DIR (a copy of the data) and waits for
# its window.
start_game() {
  : >"$TMP/out.txt"; : >"$TMP/err.txt"
  (cd "$1" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec timeout -k 5 $((LIMIT + 30)) "$GAME") >"$TMP/out.txt" 2>"$TMP/err.txt" &
  GAME_PID=$!
  WIN=""
  local end=$((SECONDS + 30 * PATIENCE))
  while [ -z "$WIN" ]; do
    kill -0 "$GAME_PID" 2>/dev/null || die "the game ended before its window opened"
    [ "$SECONDS" -lt "$end" ] || die "no window named 'Zum - Pek' after $((30 * PATIENCE))s"
    WIN=$(xdotool search --onlyvisible --name '^Zum - Pek$' 2>/dev/null | head -1)
    [ -n "$WIN" ] || sleep 0.2
  done
  xdotool windowfocus --sync "$WIN" 2>/dev/null || true
  echo "window $(xdotool getwindowgeometry "$WIN" | awk '/Geometry/ {print $2}') on a $SCREEN screen (DISPLAY $DISPLAY)"
}

# finish_game: waits for the game to end by itself; sets STATUS.
finish_game() {
  local end=$((SECONDS + 20 * PATIENCE))
  while kill -0 "$GAME_PID" 2>/dev/null; do
    [ "$SECONDS" -lt "$end" ] || die "the game did not end within $((20 * PATIENCE))s after Exit Game was confirmed"
    sleep 0.2
  done
  wait "$GAME_PID"
  STATUS=$?
  GAME_PID=""
}

# Keys as a player presses them: with the window focused, through the X
# server's test extension, so that SDL sees ordinary key events.
press() {
  kill -0 "$GAME_PID" 2>/dev/null || die "the game ended before the keys: $*"
  xdotool windowfocus "$WIN" 2>/dev/null
  xdotool key --clearmodifiers --delay 120 "$@" || die "xdotool could not press $*"
}
type_text() {
  kill -0 "$GAME_PID" 2>/dev/null || die "the game ended before typing: $1"
  xdotool windowfocus "$WIN" 2>/dev/null
  xdotool type --clearmodifiers --delay 150 "$1" || die "xdotool could not type $1"
}

# shot NAME [--expect AREA]...: the window as SHOTS/NAME.png (at 640x480
# whatever the window's scale); status 0 when every expectation holds.
shot() {
  local name=$1; shift
  xwd -id "$WIN" -silent >"$TMP/win.xwd" 2>"$TMP/xwd.err" || return 2
  python3 "$XWD2PNG" "$TMP/win.xwd" "$SHOTS/$name.png" --size 640x480 "$@" >"$TMP/counts.txt" 2>&1
}

# wait_for NAME SECONDS [-m WHAT] AREA...: screenshots the window until it
# shows the stage described by the AREAs (X0,Y0,X1,Y1,RRGGBB,MIN[,MAX]:
# pixels of one colour in a rectangle), keeping the last picture as
# SHOTS/NAME.png. WHAT names the stage in the failure message.
wait_for() {
  local name=$1 secs=$2; shift 2
  local what="the $name screen"
  if [ "${1:-}" = -m ]; then what=$2; shift 2; fi
  try_for "$name" "$secs" "$@" ||
    die "the window did not show $what within $((secs * PATIENCE))s: $(cat "$TMP/counts.txt" "$TMP/xwd.err" | tr '\n' ' ')"
}

# try_for NAME SECONDS AREA...: the same, but status 1 when the time is up.
now_ms() { echo $(($(date +%s%N) / 1000000)); }
try_for() {
  local name=$1 secs=$2; shift 2
  local args=() area end=$(($(now_ms) + secs * PATIENCE * 1000))
  for area in "$@"; do args+=(--expect "$area"); done
  while :; do
    kill -0 "$GAME_PID" 2>/dev/null || die "the game ended while waiting for the $name screen"
    shot "$name" "${args[@]}" && return 0
    [ "$(now_ms)" -lt "$end" ] || return 1
    sleep 0.2
  done
}

# wait_region_still NAME SECONDS REGION: screenshots until the region
# (X0,Y0,X1,Y1) is the same in two pictures 0.5 s apart, keeping the last
# as SHOTS/NAME.png.
wait_region_still() {
  local name=$1 secs=$2 region=$3 end=$((SECONDS + $2 * PATIENCE))
  shot "$name.prev" || die "no screenshot for $name"
  while :; do
    sleep 0.5
    shot "$name" || die "no screenshot for $name"
    python3 "$PNGCMP" "$SHOTS/$name.png" "$SHOTS/$name.prev.png" --region "$region" >/dev/null 2>&1 && break
    [ "$SECONDS" -lt "$end" ] || die "$name: the region $region was still changing after $((secs * PATIENCE))s"
    mv "$SHOTS/$name.png" "$SHOTS/$name.prev.png"
  done
  rm -f "$SHOTS/$name.prev.png"
}

# region_differs A.png B.png REGION: status 0 when the region differs.
region_differs() {
  ! python3 "$PNGCMP" "$1" "$2" --region "$3" >/dev/null 2>&1
}

# wait_same NAME SECONDS REFERENCE [--at X,Y]: screenshots the window until
# it equals the reference picture pixel for pixel (at X,Y when the reference
# is a part of the screen); the screens compared this way are still once
# drawn, so a difference that stays is a fault.
wait_same() {
  local name=$1 secs=$2 ref=$3; shift 3
  local end=$((SECONDS + secs * PATIENCE))
  while :; do
    kill -0 "$GAME_PID" 2>/dev/null || die "the game ended while waiting for the $name screen"
    if shot "$name"; then
      python3 "$PNGCMP" "$SHOTS/$name.png" "$ref" "$@" >"$TMP/cmp.txt" 2>&1 && return 0
    fi
    [ "$SECONDS" -lt "$end" ] || die "$name.png still differs from $(basename "$ref") after $((secs * PATIENCE))s: $(cat "$TMP/cmp.txt")"
    sleep 0.3
  done
}

# Reference pictures from the headless backend: the game drawn into the same
# framebuffer with virtual time; KEYS is its key script, the picture is the
# screen when the game waits for a key after the script.
headless_shot() {   # DIR KEYS OUT.png
  printf '%s\n' "$2" >"$TMP/keys.txt"
  "$HEADLESS" --dir "$1" --keys "$TMP/keys.txt" --shot-at-exit "$3" >/dev/null 2>&1
  [ -s "$3" ] || die "the headless game gave no picture for keys '$2'"
}

# Stages as the window shows them (640x480 coordinates):
MENU=(  # the menu panel's grey face, "New Game" in yellow, the yellow title above
  "160,195,479,384,$GREY,20000"
  "170,205,469,374,$YELLOW,100"
  "0,0,639,120,$YELLOW,300"
)
PLAY=(  # the side panel at the right, no menu panel left over the board
  "560,0,639,479,$GREY,15000"
  "0,0,550,470,$GREY,0,200"
)
QUESTION=(  # a grey box over the board
  "0,0,550,470,$GREY,3000"
)
EXIT_QUESTION=(  # a grey box, smaller than the menu panel, with "Yes" in yellow
  "160,195,479,384,$GREY,5000,20000"
  "160,195,479,384,$YELLOW,300"
)
TABLE=(  # blue background above the heading panel, grey table panel
  "0,0,639,35,$BLUE,20000"
  "25,110,614,434,$GREY,100000"
)
NEW_ROW=(  # the new score in yellow in the score column (name entry only)
  "524,120,609,419,$YELLOW,20"
)

# The exit box: eight lines of 41 box characters and text (after the
# columns that place it), top and bottom edge, the smiles on line 7.
check_exit_box() {
  if ! python3 - "$TMP/out.txt" 2>"$TMP/why.txt" <<'EOF'; then
import sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
lines = [l.rstrip("\r") for l in text.split("\n")]
while lines and lines[-1] == "":
    lines.pop()
if len(lines) != 8:
    sys.exit("%d lines instead of 8" % len(lines))
indent = len(lines[0]) - len(lines[0].lstrip(" "))
body = [l[indent:] for l in lines]
if any(l[:indent].strip() for l in lines):
    sys.exit("the lines do not share one left column")
want = {0: "┌" + "─" * 39 + "┐", 3: "│" + " " * 39 + "│",
        6: "│  :-)" + " " * 29 + ":-)  │", 7: "└" + "─" * 39 + "┘"}
for i, l in enumerate(body):
    if i in want:
        if l != want[i]:
            sys.exit("line %d is %r" % (i + 1, l))
    elif not (len(l) == 41 and l[0] == "│" and l[-1] == "│" and l[1:-1].strip()):
        sys.exit("line %d is %r" % (i + 1, l))
EOF
    die "the exit box on standard output is not right ($(cat "$TMP/why.txt")); standard output was:
$(cat "$TMP/out.txt")"
  fi
}

RUN=$TMP/run
cp -r "$DATA" "$RUN"
rm -f "$RUN/score.scr"
REF=$TMP/ref
cp -r "$DATA" "$REF"
rm -f "$REF/score.scr"
headless_shot "$REF" "" "$TMP/ref-title.png"
"$IMAGE" to-png "$DATA/gameover.cim" "$TMP/ref-gameover.png" >/dev/null || die "cannot draw gameover.cim"

# ---- Run 1: a game, abandoned, with a name for the table -----------------
start_xvfb "$SCREEN1"
start_game "$RUN"
wait_for 01-title 20 "${MENU[@]}"
wait_same 01-title 5 "$TMP/ref-title.png"

press Return                       # New Game
wait_for 02-level 20 "${PLAY[@]}"
# The game waits 1000 ms before the first frame (the board stands still);
# the player then runs on in its start direction until a wall stops it. Its
# score field (574,224)-(622,232) then shows what the player eats without
# any key: wait for play to start, then for the score to stop changing.
SCORE_FIELD=574,224,622,232
end=$((SECONDS + 20 * PATIENCE))
until shot 02-moving && region_differs "$SHOTS/02-moving.png" "$SHOTS/02-level.png" 0,0,550,470; do
  [ "$SECONDS" -lt "$end" ] || die "nothing moved on the board within $((20 * PATIENCE))s of the level"
  sleep 0.2
done
rm -f "$SHOTS/02-moving.png"
wait_region_still 02-start 20 "$SCORE_FIELD"
# Steered, the player eats more dots: the score field changes. Arrows are
# pressed in turn until it does.
steered=""
for dir in Left Up Right Up Left Down Right Down Left Up Right Up Left Down Right Down; do
  press "$dir"
  for _ in 1 2 3; do
    shot 03-play || die "no screenshot of the play"
    region_differs "$SHOTS/03-play.png" "$SHOTS/02-start.png" "$SCORE_FIELD" && { steered=yes; break 2; }
    sleep 0.2
  done
done
[ -n "$steered" ] || die "the score field did not change while the arrows were pressed: the arrows do not steer the player"

# Esc asks whether to abandon the game. A key pressed while a chaser has
# just caught the player is dropped with the rest when the level restarts,
# so Esc is pressed again until the question shows (the question itself
# ignores Esc).
for _ in 1 2 3 4 5; do
  press Escape
  try_for 04-abandon 4 "${QUESTION[@]}" && break
done
wait_for 04-abandon 1 "${QUESTION[@]}"
press y
wait_same 05-gameover 10 "$TMP/ref-gameover.png" --at 191,205
# The picture takes a key only 500 ms after it appeared (keys before that are
# dropped): press one until the table shows. '+' is no name character, so a
# press that arrives after the table is up changes nothing.
for _ in $(seq 20); do
  press plus
  try_for 06-name 1 "${TABLE[@]}" && break
done
wait_for 06-name 10 "${TABLE[@]}"
wait_for 06-name 5 -m "the new score in yellow on the table (the score did not go into the table)" "${NEW_ROW[@]}"
type_text "$NAME_TYPED"
press BackSpace
type_text "ter+!"
# The name as typed: the name column holds still.
wait_region_still 07-name-typed 10 30,120,519,419
press Return
wait_for 08-title-again 20 "${MENU[@]}"
wait_same 08-title-again 5 "$TMP/ref-title.png"
press Up Return                    # Exit Game
wait_for 09-exit-question 10 "${EXIT_QUESTION[@]}"
press y
finish_game
[ "$STATUS" -eq 0 ] || die "run 1 ended with status $STATUS"
[ -s "$TMP/err.txt" ] && { echo "the game's standard error in run 1:"; cat "$TMP/err.txt"; }
check_exit_box

# The table on disk holds the name, below the default entries it beat.
"$BUILD/bin/zumpek-scores" dump "$RUN/score.scr" >"$TMP/table.txt" 2>&1 || die "score.scr after run 1: $(cat "$TMP/table.txt")"
awk -F'\t' -v name="$NAME_STORED" '
  { sub(/^[0-9]+ /, "", $1); if ($1 == name) { hits++; value = $2 } if (NR > 1 && $2 + 0 > last + 0) order = 1; last = $2 }
  END { if (hits != 1) { print "the name " name " is not in the table once"; exit 1 }
        if (order || value <= 0) { print "the table is out of order"; exit 1 } }' "$TMP/table.txt" >"$TMP/table-check.txt" ||
  die "score.scr after run 1: $(cat "$TMP/table-check.txt"): $(cat "$TMP/table.txt")"

# ---- Run 2: the table with the new name, through the menu ----------------
cp "$RUN/score.scr" "$REF/score.scr"
headless_shot "$REF" "40 Down Down Enter" "$TMP/ref-scores.png"
stop_xvfb
start_xvfb "$SCREEN2"
# A first start on this screen: the window run 1 left behind is forgotten.
rm -rf "$XDG_STATE_HOME"
start_game "$RUN"
wait_for 10-title 20 "${MENU[@]}"
press Down Down Return             # View High Scores
wait_for 11-scores 10 "${TABLE[@]}"
wait_same 11-scores 5 "$TMP/ref-scores.png"
press space
wait_for 12-title-again 20 "${MENU[@]}"
wait_same 12-title-again 5 "$TMP/ref-title.png"
press Up Return
wait_for 13-exit-question 10 "${EXIT_QUESTION[@]}"
press y
finish_game
[ "$STATUS" -eq 0 ] || die "run 2 ended with status $STATUS"
[ -s "$TMP/err.txt" ] && { echo "the game's standard error in run 2:"; cat "$TMP/err.txt"; }
check_exit_box
cmp -s "$RUN/score.scr" "$REF/score.scr" || die "run 2 changed score.scr (the game did not take its own file)"

echo "table after the game:"
cat "$TMP/table.txt"
echo "xvfb game ok (pictures in $SHOTS)"
