#!/usr/bin/env bash
# The game executable without a sound device: under Xvfb with SDL's audio
# driver set to dummy (a device that plays nothing) or to a driver that does
# not exist. The game still runs: its window opens, and when the window is
# closed a second later (xdotool finds it, a WM_DELETE_WINDOW message closes
# it as a window manager would) it prints the exit box and ends with status
# 0. Where no device can be opened at all it says so in one line on standard
# error.
# Arguments: BUILD_DIR SOURCE_DIR
set -u
BUILD=$(cd "${1:?build dir}" && pwd)
SRC=$(cd "${2:?source dir}" && pwd)
XWD2PNG=$SRC/tools/xshot/xwd2png.py
GAME=$BUILD/bin/zumpek
if [ ! -x "$GAME" ]; then
  echo "SKIP: no $GAME (the SDL build is off)"
  exit 0
fi
for tool in Xvfb xdotool xwd cc python3; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is missing (tools/deps.sh installs it)"; exit 0; }
done
[ -d "$BUILD/data" ] || { echo "FAIL: no data directory $BUILD/data (build the 'data' target)"; exit 1; }

tmp=$(mktemp -d)
# The game reads and on its first start writes its config file, and at
# every exit its window's state: here scratch ones, never the player's,
# however the script is started.
export XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state"
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# Closing a window the way a window manager's close button does. (xdotool's
# own windowclose destroys the window under the client instead.)
if ! cc "$SRC/tools/xshot/wm_close.c" -o "$tmp/wm_close" -lX11 2>"$tmp/cc.log"; then
  echo "SKIP: cannot build the window-closing helper (libx11-dev):"
  cat "$tmp/cc.log"
  exit 0
fi

# A display of our own.
. "$SRC/tools/xshot/xvfb.sh"
xvfb_start 1280x1024 "$tmp/xvfb.log" || { echo "FAIL: $XVFB_ERROR"; exit 1; }
xvfb=$XVFB_PID
display=$DISPLAY

# In a sanitizer build, leaks inside the system's desktop libraries (D-Bus,
# ALSA, X11) that SDL loads are theirs, not the game's.
printf 'leak:libdbus-1.so\nleak:libasound.so\nleak:libX11.so\n' >"$tmp/lsan.supp"
export LSAN_OPTIONS="suppressions=$tmp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# The exit box as the console writes it: column 17, code page 437 box
# characters shown in UTF-8, one line each.
check_box() {
  python3 - "$1" <<'EOF'
import sys
lines = open(sys.argv[1], encoding="utf-8", errors="replace").read().split("\n")
pad = " " * 16
want = {0: pad + "\u250c" + "\u2500" * 39 + "\u2510",
        3: pad + "\u2502" + " " * 39 + "\u2502",
        6: pad + "\u2502  :-)" + " " * 29 + ":-)  \u2502",
        7: pad + "\u2514" + "\u2500" * 39 + "\u2518"}
bad = []
if len(lines) != 9 or lines[8] != "":
    bad.append("%d lines, wanted 8 and a line feed" % (len(lines) - 1))
for i, text in want.items():
    if i >= len(lines) or lines[i] != text:
        bad.append("line %d is %r" % (i + 1, lines[i] if i < len(lines) else None))
for i in (1, 2, 4, 5):
    if i < len(lines):
        t = lines[i]
        if not (t.startswith(pad + "\u2502") and t.endswith("\u2502") and len(t) == 16 + 41):
            bad.append("line %d is %r" % (i + 1, t))
for b in bad:
    print("   ", b)
sys.exit(1 if bad else 0)
EOF
}

# One case: a label, the audio driver, and whether a line about the sound
# is wanted on standard error. The time limits only stop a run that hangs:
# a busy machine may take long for every step.
check() {
  local label=$1 driver=$2 want_line=$3 before=$fails
  local dir=$tmp/$label
  mkdir -p "$dir"
  cp "$BUILD/data"/* "$dir/"
  (cd "$dir" && exec env -u WAYLAND_DISPLAY DISPLAY="$display" SDL_AUDIODRIVER="$driver" \
      XDG_RUNTIME_DIR="$tmp" timeout 300 "$GAME" >"$dir/out" 2>"$dir/err" </dev/null) &
  local game=$!
  local win
  win=$(DISPLAY=$display timeout 120 xdotool search --sync --name '^Zum - Pek$' 2>/dev/null | head -1)
  if [ -z "$win" ]; then
    fail "$label: no window appeared"
  else
    # The game is running once its window shows the yellow title.
    local end=$((SECONDS + 120)) shown=""
    while [ "$SECONDS" -lt "$end" ] && kill -0 $game 2>/dev/null; do
      if DISPLAY=$display xwd -id "$win" -silent 2>/dev/null |
           python3 "$XWD2PNG" - "$dir/shot.png" --size 640x480 --expect 0,0,639,120,ffff55,300 >/dev/null 2>&1; then
        shown=yes
        break
      fi
      sleep 0.2
    done
    [ -n "$shown" ] || fail "$label: the window did not show the title within 120s"
    DISPLAY=$display "$tmp/wm_close" "$win" || fail "$label: could not send the close message"
  fi
  wait $game
  local status=$?
  [ $status -eq 124 ] && fail "$label: the game did not end when its window was closed"
  [ $status -eq 0 ] || fail "$label: status $status, wanted 0"
  check_box "$dir/out" || fail "$label: the exit box is not as it should be"
  grep -qiE 'sanitizer|segmentation|abort|X Error' "$dir/err" && fail "$label: standard error shows a crash"
  if [ "$want_line" = yes ] && ! grep -qiE 'sound|audio' "$dir/err"; then
    fail "$label: no line on standard error says that there is no sound"
  fi
  if [ $fails -ne $before ]; then
    echo "  standard error of $label:"
    sed 's/^/    /' "$dir/err"
  else
    echo "ok: $label $(grep -iE "sound|audio" "$dir/err" | head -1)"
  fi
  return 0
}

check dummy_device dummy no
check no_such_driver bogus yes

[ $fails -eq 0 ] || { echo "$fails failure(s)"; exit 1; }
echo "The game runs and ends normally without a sound device."
