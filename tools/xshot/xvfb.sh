# A private virtual X server for the scripts that play the window.
# Source this file, then:
#
#   xvfb_start WxH LOG   starts Xvfb on a display number the server picks
#                        itself (-displayfd, so two scripts never race for
#                        one number), exports DISPLAY and sets XVFB_PID once
#                        a client can ask the screen for its size; returns 1
#                        (with a line in XVFB_ERROR) if it cannot.
#   xvfb_stop            ends it.
#
# -noreset: a server that resets when its last client leaves refuses the
# next one for a moment, and that client may be the game ("x11 not
# available").  Callers that want the server bounded in time wrap it
# themselves through XVFB_PREFIX (for example "timeout -k 5 600").
XVFB_PID=""
XVFB_ERROR=""
xvfb_start() {
  local screen=$1 log=$2 dfile end
  dfile=$(mktemp "${TMPDIR:-/tmp}/zp-display.XXXXXX") || { XVFB_ERROR="no temporary file"; return 1; }
  # shellcheck disable=SC2086
  ${XVFB_PREFIX:-} Xvfb -displayfd 3 -noreset -screen 0 "${screen}x24" -nolisten tcp \
    3>"$dfile" >"$log" 2>&1 &
  XVFB_PID=$!
  end=$((SECONDS + 30))
  while :; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      XVFB_ERROR="Xvfb ended at start: $(tail -3 "$log")"
      XVFB_PID=""; rm -f "$dfile"; return 1
    fi
    if [ -s "$dfile" ]; then
      local d=":$(head -1 "$dfile")"
      if ! command -v xdotool >/dev/null 2>&1 || DISPLAY=$d xdotool getdisplaygeometry >/dev/null 2>&1; then
        export DISPLAY=$d
        rm -f "$dfile"
        return 0
      fi
    fi
    if [ "$SECONDS" -ge "$end" ]; then
      XVFB_ERROR="Xvfb did not take clients within 30s: $(tail -3 "$log")"
      xvfb_stop; rm -f "$dfile"; return 1
    fi
    sleep 0.1
  done
}
xvfb_stop() {
  [ -n "$XVFB_PID" ] || return 0
  kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
}
