#!/usr/bin/env bash
# Makes the recorded games of the regression suite again, on the shipped
# levels of the build's data directory:
#   death.zrp          New Game, no keys: the player runs into the chasers
#                      and loses its first life, and the run stops a little
#                      later (the tick limit)
#   gameover-name.zrp  New Game, no keys until all lives are gone, the
#                      game-over picture, a name for the table, Exit Game
#   won.zrp            the bot (zumpek-bot) plays until level 1 is won
#   hold-capture.zrp   the bot holds a chaser behind a bar and catches prey
# Key scripts go through zumpek-headless --record; the bot records its own
# keys (ZUMPEK_BOT_RECORD). Every recording is replayed once before it is
# kept. Run it after a change that alters play on purpose, then look at the
# printed states and commit the files.
#   tests/replays/make.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$here/../../build}" && pwd)
HEADLESS=$BUILD/bin/zumpek-headless
BOT=$BUILD/bin/zumpek-bot
for f in "$HEADLESS" "$BOT"; do [ -x "$f" ] || { echo "make.sh: build $(basename "$f") first"; exit 1; }; done
[ -s "$BUILD/data/nivel1.bin" ] || { echo "make.sh: build the data first"; exit 1; }

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
fresh() { rm -rf "$TMP/d"; cp -r "$BUILD/data" "$TMP/d"; rm -f "$TMP/d/score.scr"; }
json() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$1" "$2"; }

# stop_tick KEYS: the tick at which the game waits for a key after KEYS.
stop_tick() {
  fresh
  printf '%s' "$1" >"$TMP/keys.txt"
  local st=0
  "$HEADLESS" --dir "$TMP/d" --keys "$TMP/keys.txt" --dump-at-exit "$TMP/stop.json" >/dev/null 2>&1 || st=$?
  [ $st -eq 3 ] || { echo "make.sh: keys ended with status $st, not a wait for a key" >&2; exit 1; }
  json "$TMP/stop.json" tick
}

check() {   # NAME: replays it once and prints what it holds
  local st=0
  "$HEADLESS" --dir "$BUILD/data" --replay "$here/$1" >/dev/null 2>"$TMP/why.txt" || st=$?
  [ $st -eq 0 ] || { echo "make.sh: $1 does not replay: $(cat "$TMP/why.txt")"; exit 1; }
  echo "$1: $(python3 "$here/zrp_info.py" "$here/$1" | tail -2 | tr '\n' ' ')"
}

# --- death: the first life lost, then 60 ticks more ---
fresh
printf '40 Enter\n' >"$TMP/keys.txt"
dumps=()
for t in $(seq 100 10 2000); do dumps+=(--dump "$t:$TMP/at-$t.json"); done
"$HEADLESS" --dir "$TMP/d" --keys "$TMP/keys.txt" "${dumps[@]}" >/dev/null 2>&1 || true
death=""
for t in $(seq 100 10 2000); do
  if [ -f "$TMP/at-$t.json" ] && [ "$(json "$TMP/at-$t.json" lives)" -lt 9 ]; then death=$t; break; fi
done
[ -n "$death" ] || { echo "make.sh: no life lost without keys"; exit 1; }
fresh
"$HEADLESS" --dir "$TMP/d" --keys "$TMP/keys.txt" --record "$here/death.zrp" --max-ticks $((death + 60)) \
  >/dev/null 2>&1 || true
check death.zrp

# --- gameover-name: every life lost, a name, Exit Game ---
keys=$'40 Enter\n'
t=$(stop_tick "$keys"); keys+="$((t + 10)) Space"$'\n'          # the game-over picture
t=$(stop_tick "$keys"); keys+="$((t + 10)) Z u m Space B o t Enter"$'\n'   # the name
t=$(stop_tick "$keys"); keys+="$((t + 10)) Up Enter"$'\n'        # Exit Game
t=$(stop_tick "$keys"); keys+="$((t + 10)) y"$'\n'               # Yes
fresh
printf '%s' "$keys" >"$TMP/keys.txt"
"$HEADLESS" --dir "$TMP/d" --keys "$TMP/keys.txt" --record "$here/gameover-name.zrp" >/dev/null 2>&1
check gameover-name.zrp

# --- the bot's games ---
fresh
ZUMPEK_BOT_RECORD="$here/won.zrp" "$BOT" --data "$TMP/d" --frames 1500 --seed 11 --quiet >/dev/null
check won.zrp
fresh
ZUMPEK_BOT_RECORD="$here/hold-capture.zrp" "$BOT" --data "$TMP/d" --frames 1270 --seed 20 --quiet >/dev/null
check hold-capture.zrp
