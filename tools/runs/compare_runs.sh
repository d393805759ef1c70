#!/usr/bin/env bash
# Plays the same headless key-script runs on two builds and compares what
# they wrote byte for byte: the state dumps, the screenshots, the sound logs,
# the score files and the printed output. For changes that must not change
# what the game does (a restructuring, a rename): build before and after,
# then
#     tools/runs/compare_runs.sh BUILD_BEFORE BUILD_AFTER
# Exit status 0 when every file is the same, 1 otherwise (the differing files
# are listed). The runs: a new game on the built data, the menu's boxes and
# screens, the two fixture levels of tests/fixtures, and a game to its end.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_BEFORE BUILD_AFTER" >&2; exit 2; }
SRC=$(cd "$(dirname "$0")/../.." && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

record() {   # BUILD OUT
  local build out=$2
  build=$(cd "$1" && pwd) || exit 2
  local hl=$build/bin/zumpek-headless lv=$build/bin/zumpek-level data=$build/data
  [ -x "$hl" ] && [ -x "$lv" ] && [ -d "$data" ] || { echo "$1: build zumpek-headless, zumpek-level and data" >&2; exit 2; }
  run() {   # NAME DATA_DIR KEYS MAX_TICKS
    local w=$out/$1 t args=()
    mkdir -p "$w/dir"
    cp -r "$2"/. "$w/dir/"
    printf '%b' "$3" >"$w/keys.txt"
    for t in $(seq 0 7 "$4"); do args+=(--dump "$t:$w/d$t.json"); done
    for t in $(seq 0 37 "$4"); do args+=(--shot "$t:$w/s$t.png"); done
    (cd "$w" && "$hl" --dir "$w/dir" --keys "$w/keys.txt" "${args[@]}" --shot-at-exit "$w/exit.png" \
       --sound-log "$w/sound.log" --max-ticks "$4" >"$w/out.txt" 2>&1; echo "status $?" >>"$w/out.txt")
    cp "$w/dir/score.scr" "$w/score.scr" 2>/dev/null
    rm -rf "$w/dir"
  }
  run newgame "$data" "30 Enter\n60 Right\n80 Down\n100 Left\n120 Space\n140 Up\n200 Right\n260 Down\n400 Esc\n410 Y\n" 900
  run screens "$data" "30 Down Down Enter\n80 Enter\n90 Down Down Down Down Enter\n130 Esc\n150 Down Enter\n200 Esc\n220 Up Enter\n240 N\n260 Up Enter Y\n" 400
  local fx
  for fx in run_bar run_monsters; do
    mkdir -p "$TMP/data-$fx"
    cp -r "$data"/. "$TMP/data-$fx/"
    "$lv" build "$SRC/tests/fixtures/$fx.txt" "$TMP/data-$fx/nivel1.bin" || exit 2
  done
  run bar "$TMP/data-run_bar" "30 Enter\n56 Space Down\n81 Left\n" 200
  run monsters "$TMP/data-run_monsters" "30 Enter\n56 Space Down\n81 Left\n120 Right\n160 Up\n" 700
  run whole_game "$data" "30 Enter\n" 3000
  rm -rf "$TMP"/data-*
}

record "$1" "$TMP/before"
record "$2" "$TMP/after"
(cd "$TMP/before" && find . -type f | sort | xargs sha1sum) >"$TMP/before.sums"
(cd "$TMP/after" && find . -type f | sort | xargs sha1sum) >"$TMP/after.sums"
files=$(wc -l <"$TMP/before.sums")
if diff "$TMP/before.sums" "$TMP/after.sums" >"$TMP/diff.txt"; then
  echo "compare_runs: $files files, all the same"
  exit 0
fi
echo "compare_runs: the runs differ:"
grep '^[<>]' "$TMP/diff.txt" | awk '{print "  " $1 " " $3}' | sort -k2 -u
exit 1
