#!/usr/bin/env bash
# zumpek --replay in the window, under a private virtual X server, for a
# replay that cannot be played as recorded: a damaged file (no game window;
# a box alone, status 1), a changed level (the box over the window names the
# file, status 6) and a recorded score the game does not reach (the box
# names the field, status 5). Each time the box is found, pictured and
# answered with Enter, and the game ends with the same status as
# zumpek-headless.
#   window_verdict.sh BUILD_DIR SOURCE_DIR [OUT_DIR]
set -u
BUILD=$(cd "${1:?build dir}" && pwd) || exit 1
SRC=$(cd "${2:?source dir}" && pwd) || exit 1
GAME=$BUILD/bin/zumpek
H=$BUILD/bin/zumpek-headless
XWD2PNG=$SRC/tools/xshot/xwd2png.py
for tool in Xvfb xdotool xwd python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: needs $tool"; exit 0; }
done
[ -x "$GAME" ] && [ -x "$H" ] || { echo "SKIP: build zumpek and zumpek-headless first"; exit 0; }

TMP=$(mktemp -d)
OUT=${3:-$TMP/out}
mkdir -p "$OUT"
GAME_PID=""
cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
  xvfb_stop 2>/dev/null
  wait 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

. "$SRC/tools/xshot/xvfb.sh"
xvfb_start 1024x768 "$TMP/xvfb.log" || { echo "FAIL: $XVFB_ERROR"; exit 1; }
mkdir -p "$TMP/home/.config"
export HOME=$TMP/home XDG_CONFIG_HOME=$TMP/home/.config
unset ZUMPEK_USER_DIR ZUMPEK_NO_ERROR_BOX

# A short recorded game, and its replays made wrong.
cp -r "$BUILD/data" "$TMP/d"
rm -f "$TMP/d/score.scr"
printf '40 Enter\n70 Left\n90 Up\n130 Esc\n150 y\n200 Space\n260 Z Enter\n' >"$TMP/keys.txt"
"$H" --dir "$TMP/d" --keys "$TMP/keys.txt" --record "$TMP/run.zrp" >/dev/null 2>&1
rm -f "$TMP/d/score.scr"
python3 - "$TMP/run.zrp" "$TMP" <<'EOF'
import struct, sys, zlib
data = bytearray(open(sys.argv[1], "rb").read())
out = sys.argv[2]
open(out + "/cut.zrp", "wb").write(data[:len(data) // 2])
t = len(data) - 44
struct.pack_into("<i", data, t + 24, struct.unpack_from("<i", data, t + 24)[0] + 10)
struct.pack_into("<I", data, len(data) - 4, zlib.crc32(bytes(data[:-4])))
open(out + "/score.zrp", "wb").write(data)
EOF
cp -r "$TMP/d" "$TMP/d2"
printf '\x01' | dd of="$TMP/d2/nivel1.bin" bs=1 seek=100 conv=notrunc status=none

# The message box: a top-level window with the game's title that is not the
# game's 640x480 one. Prints "ID X Y W H".
find_box() {
  xwininfo -root -children 2>/dev/null |
    sed -n 's/^ *\(0x[0-9a-f]*\) "Zum - Pek": ([^)]*) *\([0-9]*\)x\([0-9]*\)+\([0-9-]*\)+\([0-9-]*\).*/\1 \4 \5 \2 \3/p' |
    awk '$4 != 640 || $5 != 480' | tail -1
}

# verdict NAME DIR REPLAY STATUS TEXT: the game says TEXT on standard error
# and in its box, and ends with STATUS once the box is answered.
verdict() {
  local name=$1 dir=$2 replay=$3 want=$4 text=$5 box="" status
  (cd "$dir" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec timeout -k 5 120 "$GAME" --replay "$replay") \
    >"$TMP/out.txt" 2>"$TMP/err.txt" &
  GAME_PID=$!
  for _ in $(seq 300); do
    box=$(find_box)
    [ -n "$box" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.2
  done
  if [ -z "$box" ]; then
    bad "$name: no box (stderr: $(cat "$TMP/err.txt"))"
  else
    sleep 0.5
    xwd -root -silent >"$TMP/root.xwd" && python3 "$XWD2PNG" "$TMP/root.xwd" "$OUT/$name.png" >/dev/null
    # shellcheck disable=SC2086
    set -- $box
    xdotool mousemove $(($2 + $4 / 2)) $(($3 + $5 - 28)) click 1
  fi
  for _ in $(seq 100); do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$GAME_PID" 2>/dev/null; then
    bad "$name: the game did not end once the box was answered"
    kill "$GAME_PID"
  fi
  wait "$GAME_PID"; status=$?; GAME_PID=""
  [ "$status" -eq "$want" ] || bad "$name: status $status, not $want: $(cat "$TMP/err.txt")"
  grep -qF -- "$text" "$TMP/err.txt" || bad "$name: no \"$text\" on standard error: $(cat "$TMP/err.txt")"
  echo "$name: status $status: $(grep -F -- "$text" "$TMP/err.txt" | head -1)"
}

# The damaged file: the box alone, before any game window.
verdict damaged "$TMP/d" "$TMP/cut.zrp" 1 "the replay $TMP/cut.zrp is damaged"
verdict level "$TMP/d2" "$TMP/run.zrp" 6 "data file nivel1.bin differs from the recorded one"
verdict score "$TMP/d" "$TMP/score.zrp" 5 "differs from its recording: score: "

[ $fail -eq 0 ] && echo "window verdicts ok"
exit $fail
