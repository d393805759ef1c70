#!/usr/bin/env bash
# Checks the built data directory: every file the game opens is there, the
# pictures load as the game loads them, the side panel fits one image block,
# every file a level names exists, and every level passes zumpek-level check.
# Arguments: BUILD_DIR SOURCE_DIR
set -u
BUILD=${1:?build dir}
SRC=${2:?source dir}
DATA=$BUILD/data
IMG=$BUILD/bin/zumpek-image
LVL=$BUILD/bin/zumpek-level
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

[ -d "$DATA" ] || { echo "FAIL: no data directory $DATA (build the 'data' target)"; exit 1; }
[ -x "$IMG" ] || { echo "FAIL: no $IMG"; exit 1; }

for f in nivel1.bin nivel2.bin nivel3.bin nivel4.bin nivel5.bin sprites.c8 tablero.cim gameover.cim; do
  [ -s "$DATA/$f" ] || fail "$f missing from $DATA"
done

# Every picture loads with the game's own rules (sizes, counts, block bytes).
for f in "$DATA"/*.cim "$DATA"/*.c8; do
  [ -e "$f" ] || continue
  "$IMG" info "$f" >/dev/null || fail "$(basename "$f") does not load"
done

# The side panel is one image block of at most 32767 bytes, 81x480 pixels.
if [ -s "$DATA/tablero.cim" ]; then
  read -r w h size < <(od -An -v -tu2 -j0 -N6 --endian=little "$DATA/tablero.cim")
  { [ "$w" = 81 ] && [ "$h" = 480 ]; } || fail "tablero.cim is ${w}x${h}, expected 81x480"
  [ "$size" -le 32767 ] || fail "tablero.cim block is $size bytes, more than 32767"
  total=$(stat -c %s "$DATA/tablero.cim")
  [ "$total" -eq $((size + 6)) ] || fail "tablero.cim is $total bytes, its block says $((size + 6))"
fi

# Every file a level source names (wall tile, monsters' sets) is in the data.
for n in 1 2 3 4 5; do
  src="$SRC/assets/levels/nivel$n.txt"
  [ -f "$src" ] || { fail "no source $src"; continue; }
  while read -r key name _; do
    case "$key" in
      tile|chaser|prey) [ -s "$DATA/$name" ] || fail "nivel$n names $name, which is not in the data" ;;
    esac
  done < <(sed -n '1,/^map$/p' "$src")
done

# The maze tool's own check of each built level (reachability, names, limits).
if [ -x "$LVL" ]; then
  for n in 1 2 3 4 5; do
    [ -s "$DATA/nivel$n.bin" ] || continue
    "$LVL" check "$DATA/nivel$n.bin" "$DATA" || fail "nivel$n.bin fails zumpek-level check"
  done
else
  fail "no $LVL to check the levels with"
fi

# The game's own loaders take every level with its tile and sprite sets: the
# preview draws each level's start screen through them.
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
for n in 1 2 3 4 5; do
  [ -s "$DATA/nivel$n.bin" ] || continue
  "$IMG" preview-level "$DATA" "$n" "$TMP/level$n.png" || fail "the game does not load nivel$n.bin"
  [ -s "$TMP/level$n.png" ] || fail "no preview of nivel$n.bin"
done

# A new game starts on the data: the game runs until the tick limit (status 4)
# instead of ending with a loader's error. It runs on a copy, since the game
# writes its score file beside the data.
HL=$BUILD/bin/zumpek-headless
if [ -x "$HL" ]; then
  cp -r "$DATA" "$TMP/run"
  printf '60 Enter\n' > "$TMP/keys.txt"
  "$HL" --dir "$TMP/run" --keys "$TMP/keys.txt" --max-ticks 150 >"$TMP/out.txt" 2>&1
  status=$?
  [ "$status" -eq 4 ] || fail "a new game on the data ended with status $status: $(head -c 300 "$TMP/out.txt")"
fi

if [ "$fails" -ne 0 ]; then
  echo "$fails check(s) failed"
  exit 1
fi
echo "data ok"
