#!/usr/bin/env bash
# Makes the pictures in docs/ again from a build, each the way it was first
# made:
#   - the sprite sheets, the game-over picture, the side panel and every
#     level at its start with zumpek-image (sheet, to-png, preview-level);
#   - level 1 in play, the boxes over the title and the close-ups of the two
#     scripted fixture levels with the headless runner (virtual time, so the
#     same keys give the same picture every time);
#   - real-*.png from the real window under Xvfb (tests/scripts/xvfb_game.sh
#     keeps every stage it waits for);
#   - fill-1366x768.png: the real window started with --fill --fullscreen on
#     a 1366x768 virtual screen (sized to it, as there is no window
#     manager), level 1 a few seconds into play.
# The web-*.png pictures come from the browser build and are not made here.
# Arguments: BUILD_DIR [OUT_DIR] (default: docs/ of this source tree).
# Needs: a build with SDL2 and the tools; Xvfb, xdotool, xwd, python3.
set -u
SRC=$(cd "$(dirname "$0")/.." && pwd) || exit 1
BUILD=$(cd "${1:?build dir}" && pwd) || exit 1
OUT=${2:-$SRC/docs}
mkdir -p "$OUT" && OUT=$(cd "$OUT" && pwd) || exit 1
BIN=$BUILD/bin
DATA=$BUILD/data
CROP=$SRC/tools/xshot/pngcrop.py
XWD2PNG=$SRC/tools/xshot/xwd2png.py
for f in zumpek zumpek-headless zumpek-image zumpek-level; do
  [ -x "$BIN/$f" ] || { echo "FAIL: no $BIN/$f (build the game and the tools)"; exit 1; }
done
[ -s "$DATA/nivel1.bin" ] || { echo "FAIL: no data in $DATA (build the 'data' target)"; exit 1; }

TMP=$(mktemp -d)
XVFB_PID="" GAME_PID=""
cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT
die() { echo "FAIL: $*"; exit 1; }

# A fresh copy of the data (no score file: the default table) in DIR.
fresh_data() { rm -rf "$1"; cp -r "$DATA" "$1" && rm -f "$1/score.scr"; }

# --- zumpek-image ----------------------------------------------------------
for s in chaser1 chaser2 chaser3 prey1 prey2 sprites; do
  "$BIN/zumpek-image" sheet "$DATA/$s.c8" "$OUT/sprites-$s.png" 2 >/dev/null || die "sheet $s"
done
"$BIN/zumpek-image" to-png "$DATA/gameover.cim" "$OUT/gameover.png" >/dev/null || die "gameover.cim"
"$BIN/zumpek-image" to-png "$DATA/tablero.cim" "$OUT/panel.png" >/dev/null || die "tablero.cim"
for n in 1 2 3 4 5; do
  "$BIN/zumpek-image" preview-level "$DATA" "$n" "$OUT/level$n.png" >/dev/null || die "preview of level $n"
done

# --- Headless runs ---------------------------------------------------------
# headless DIR KEYS ARGS...: the runner in DIR under the key script KEYS.
headless() {
  local dir=$1 keys=$2; shift 2
  printf '%b' "$keys" >"$TMP/keys.txt"
  "$BIN/zumpek-headless" --dir "$dir" --keys "$TMP/keys.txt" "$@" >"$TMP/headless.log" 2>&1
  local rc=$?
  [ "$rc" -eq 3 ] || [ "$rc" -eq 4 ] || die "the headless run ended with $rc: $(tail -3 "$TMP/headless.log")"
}
D=$TMP/data
# Level 1: just after the start (the monsters have left their places, the
# player still waits); then up, left along the wide corridor and up through
# the slot under it, with a bar dropped behind.
fresh_data "$D"; headless "$D" '40 Enter\n' --shot "50:$OUT/level1-game.png" --max-ticks 51
fresh_data "$D"; headless "$D" '40 Enter\n41 Up\n70 Left\n82 Up\n90 Space\n' --shot "100:$OUT/level1-bar.png" --max-ticks 101
# The boxes the menu opens: Options, Credits, Exit Game.
fresh_data "$D"; headless "$D" '40 Down Enter\n' --shot-at-exit "$OUT/ui-notice.png"
fresh_data "$D"; headless "$D" '40 Down Down Down Down Enter\n' --shot-at-exit "$OUT/ui-credits.png"
fresh_data "$D"; headless "$D" '40 Up Enter\n' --shot-at-exit "$OUT/ui-question.png"

# The fixture levels of the whole-game tests (tests/fixtures), with the keys
# of those tests; the board sits in the top-left corner of the screen.
fixture() {   # NAME: the data copy with the fixture as level 1
  fresh_data "$D"
  "$BIN/zumpek-level" build "$SRC/tests/fixtures/run_$1.txt" "$D/nivel1.bin" >/dev/null || die "fixture $1"
}
fixture bar
headless "$D" '30 Enter\n56 Space Down\n81 Left\n' --max-ticks 92 \
  --shot "44:$OUT/play-start.png" --shot "69:$OUT/play-bar.png" --shot "91:$OUT/play-expiring.png"
python3 "$CROP" "$OUT/play-bar.png" "$OUT/play-bar-standing.png" 0,0,259,91 2 || die "crop"
python3 "$CROP" "$OUT/play-expiring.png" "$OUT/play-bar-expiring.png" 0,0,259,91 2 || die "crop"
fixture monsters
headless "$D" '30 Enter\n60 Right\n73 Space\n' --max-ticks 125 --shot "45:$OUT/board-test.png" \
  --shot "56:$TMP/pen.png" --shot "70:$TMP/capture.png" --shot "99:$TMP/held.png" --shot "124:$TMP/held-expiring.png"
for s in pen capture held held-expiring; do
  python3 "$CROP" "$TMP/$s.png" "$OUT/monsters-$s.png" 0,0,259,217 2 || die "crop"
done

# --- The real window under Xvfb -------------------------------------------
ZP_SHOTS=$TMP/xvfb bash "$SRC/tests/scripts/xvfb_game.sh" "$BUILD" "$SRC" >"$TMP/xvfb.log" 2>&1 ||
  die "the Xvfb run failed: $(tail -20 "$TMP/xvfb.log")"
cp "$TMP/xvfb/01-title.png" "$OUT/real-title.png"
cp "$TMP/xvfb/03-play.png" "$OUT/real-play.png"
cp "$TMP/xvfb/05-gameover.png" "$OUT/real-gameover.png"
cp "$TMP/xvfb/07-name-typed.png" "$OUT/real-name.png"
cp "$TMP/xvfb/11-scores.png" "$OUT/real-scores.png"

# Full screen, filled, on a 1366x768 screen with no window manager.
. "$SRC/tools/xshot/xvfb.sh"
xvfb_start 1366x768 "$TMP/xvfb-fill.log" || die "$XVFB_ERROR"
fresh_data "$TMP/fill"
mkdir -p "$TMP/config"
(cd "$TMP/fill" && XDG_CONFIG_HOME=$TMP/config XDG_STATE_HOME=$TMP/state SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  exec "$BIN/zumpek" --fill --fullscreen) >"$TMP/fill.out" 2>&1 &
GAME_PID=$!
WIN=""
end=$((SECONDS + 30))
while [ -z "$WIN" ]; do
  kill -0 "$GAME_PID" 2>/dev/null || die "the game ended before its window opened: $(tail -3 "$TMP/fill.out")"
  [ "$SECONDS" -lt "$end" ] || die "no game window"
  WIN=$(xdotool search --onlyvisible --name '^Zum - Pek$' 2>/dev/null | head -1)
  [ -n "$WIN" ] || sleep 0.2
done
sleep 1
# Without a window manager nobody makes the window full screen: it stays at
# 640x480 in the middle. It is moved and sized to cover the screen, as a
# window manager would.
xdotool windowmove "$WIN" 0 0 || die "cannot move the window"
xdotool windowsize "$WIN" 1366 768 || die "cannot size the window"
sleep 1
xdotool windowfocus "$WIN" 2>/dev/null
xdotool key --clearmodifiers Return         # New Game
sleep 1.5                                   # the level stands still for a second
xdotool key --clearmodifiers Up
sleep 3
xwd -root -silent >"$TMP/root.xwd" || die "xwd"
python3 "$XWD2PNG" "$TMP/root.xwd" "$OUT/fill-1366x768.png" >/dev/null || die "xwd2png"
kill "$GAME_PID" 2>/dev/null; wait "$GAME_PID" 2>/dev/null; GAME_PID=""
echo "pictures in $OUT"
