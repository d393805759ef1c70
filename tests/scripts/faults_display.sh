#!/usr/bin/env bash
# The game executable where no window can be opened: no X display, or one
# that names no server, with SDL's video driver unset, bogus, or x11. The
# game must not run unseen: it ends at once with "Error: Program is
# corrupted\n" on standard output, one line on standard error saying why,
# and status 1. With no display named at all, that line is "no display: set
# DISPLAY or WAYLAND_DISPLAY".
# Arguments: BUILD_DIR SOURCE_DIR
set -u
BUILD=$(cd "${1:?build dir}" && pwd)
GAME=$BUILD/bin/zumpek
if [ ! -x "$GAME" ]; then
  echo "SKIP: no $GAME (the SDL build is off)"
  exit 0
fi

tmp=$(mktemp -d)
# The game reads and on its first start writes its config file, and at
# every exit its window's state: here scratch ones, never the player's,
# however the script is started.
export XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/run" "$tmp/game"
chmod 700 "$tmp/run"
# The data files, so that nothing but the display can stop the start.
[ -d "$BUILD/data" ] && cp "$BUILD/data"/* "$tmp/game/" 2>/dev/null

# In a sanitizer build, leaks inside the system's desktop libraries (D-Bus,
# ALSA, X11) that SDL loads are theirs, not the game's.
printf 'leak:libdbus-1.so\nleak:libasound.so\nleak:libX11.so\n' >"$tmp/lsan.supp"
export LSAN_OPTIONS="suppressions=$tmp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# One case: a label, then the environment (as for env) the game runs in.
check() {
  local label=$1
  shift
  local out=$tmp/$label.out err=$tmp/$label.err status before=$fails
  rm -f "$tmp/game/score.scr"
  # A clean environment like a session's, without any display.
  (cd "$tmp/game" && env -i PATH="$PATH" HOME="$tmp" XDG_RUNTIME_DIR="$tmp/run" \
      ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
      LSAN_OPTIONS="$LSAN_OPTIONS" "$@" \
      timeout 120 "$GAME" >"$out" 2>"$err" </dev/null)
  status=$?
  if [ $status -eq 124 ]; then
    fail "$label: the game ran on without a display (stopped after 120 s)"
    return
  fi
  [ $status -eq 1 ] || fail "$label: status $status, wanted 1"
  if [ "$(od -An -c "$out")" != "$(printf 'Error: Program is corrupted\n' | od -An -c)" ]; then
    fail "$label: standard output was:"
    cat -v "$out"
  fi
  local lines
  lines=$(wc -l <"$err")
  if [ "$lines" -ne 1 ] || [ "$(tail -c1 "$err" | od -An -c | tr -d ' ')" != '\n' ]; then
    fail "$label: wanted one line on standard error, got $lines:"
    cat -v "$err"
  fi
  # Where no display is named at all, the line says what to set (and SDL,
  # never started, says nothing).
  case $label in
    no_display_*)
      [ "$(cat "$err")" = "no display: set DISPLAY or WAYLAND_DISPLAY" ] ||
        fail "$label: standard error was: $(cat -v "$err")" ;;
  esac
  [ -e "$tmp/game/score.scr" ] && fail "$label: the game got as far as the score file"
  [ $fails -eq $before ] && echo "ok: $label: $(cat "$err")"
  return 0
}

check no_display_driver_unset
check no_display_driver_bogus SDL_VIDEODRIVER=bogus
check no_display_driver_x11 SDL_VIDEODRIVER=x11
check display_without_server DISPLAY=:97531

[ $fails -eq 0 ] || { echo "$fails failure(s)"; exit 1; }
echo "All display cases end with their message."
