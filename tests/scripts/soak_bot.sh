#!/usr/bin/env bash
# The soak bot: a short game of real play keeps every rule of the world state,
# and each kind of broken rule, made on purpose after a frame, is caught in
# that very frame and named.
#   usage: soak_bot.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
BUILD=$1
BOT=$BUILD/bin/zumpek-bot
DATA=$BUILD/data
fail=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# run EXPECTED_STATUS ARGS... : runs the bot, keeps its output in $out.
run() {
  local want=$1; shift
  "$BOT" --data "$DATA" "$@" >"$out" 2>&1
  local got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: zumpek-bot $* exited $got, not $want"; sed 's/^/    /' "$out" | tail -20; fail=1; return 1
  fi
}
expect() {   # expect TEXT: the last run printed TEXT
  if ! grep -qF -- "$1" "$out"; then
    echo "FAIL: expected \"$1\" in the output of the last run"; sed 's/^/    /' "$out" | tail -20; fail=1
  fi
}

# Plain play through the menu into the levels: no rule broken, every frame counted.
if run 0 --frames 4000 --seed 3; then
  expect "zumpek-bot: 4000 frames, 2 games"
  expect "level 1 nivel1.bin: "
fi

# Each fault after frame 700 (inside level 1, monsters moving) and what it is called.
while IFS='|' read -r fault text; do
  [ -n "$fault" ] || continue
  if run 1 --frames 4000 --inject "$fault@700"; then
    expect "VIOLATION after frame 700:"
    expect "$text"
  fi
done <<'TABLE'
bars|outside 0 .. bar_stock
dots|outside 0 .. dots_total
bonus|trap_bonus 1 but the held monsters' shares add up to 0
stray-mark|holds 12 but no monster stands there
lost-mark|chaser 0 stands at
overlap|stand inside each other's blocks
lives|outside 0 .. 9
TABLE

# Bad options are refused before anything is played.
run 2 --frames 0 && expect "--frames wants a positive number"
run 2 --inject bars && expect "--inject wants FAULT@FRAME"
run 2 --data /nonexistent && expect "no nivel1.bin"

if [ "$fail" -eq 0 ]; then echo "soak bot: all checks passed"; fi
exit "$fail"
