#!/usr/bin/env bash
# zumpek-headless --record / --replay from the outside: a scripted run
# replays to a byte-identical dump and picture; a damaged replay is refused
# (status 1) before the game starts; a changed data file is named (6); a
# recorded state the game does not reach is named (5).
#   statuses.sh BUILD_DIR TESTS_REPLAYS_DIR
set -u
BUILD=$1
HERE=$2
H=$BUILD/bin/zumpek-headless
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
cp -r "$BUILD/data" "$TMP/d"
rm -f "$TMP/d/score.scr"

# expect STATUS TEXT ARGS...: the runner ends with STATUS and says TEXT on
# standard error.
expect() {
  local want=$1 text=$2; shift 2
  "$H" "$@" >/dev/null 2>"$TMP/err.txt"
  local got=$?
  [ "$got" -eq "$want" ] || bad "zumpek-headless $* ended with $got, not $want: $(cat "$TMP/err.txt")"
  grep -qF -- "$text" "$TMP/err.txt" || bad "zumpek-headless $*: no \"$text\" in: $(cat "$TMP/err.txt")"
}

# --- A scripted run and its replay ---
cat >"$TMP/keys.txt" <<'EOF'
40 Enter
70 Left
90 Up
110 Space
130 Right
150 Down
190 Esc
210 y
240 Space
270 R e c Enter
EOF
"$H" --dir "$TMP/d" --keys "$TMP/keys.txt" --record "$TMP/run.zrp" --dump-at-exit "$TMP/rec.json" \
     --shot-at-exit "$TMP/rec.png" >/dev/null 2>&1
[ $? -eq 3 ] || bad "the scripted run did not end waiting for a key"
rm -f "$TMP/d/score.scr"
expect 0 "the replay ends as recorded" --dir "$TMP/d" --replay "$TMP/run.zrp" --dump-at-exit "$TMP/play.json" \
       --shot-at-exit "$TMP/play.png"
cmp -s "$TMP/rec.json" "$TMP/play.json" || bad "the replay's dump differs: $(diff "$TMP/rec.json" "$TMP/play.json")"
cmp -s "$TMP/rec.png" "$TMP/play.png" || bad "the replay's last picture differs"
[ -e "$TMP/d/score.scr" ] && bad "the replay wrote the score table"

# --- A recording cut by --max-ticks while the game waits for a key (in the
# name field after ~400 random keys of play and a game over) replays to the
# same dump at exit, byte for byte, tick included ---
python3 - "$TMP/random.txt" <<'EOF'
import random, sys
r = random.Random(2500)
lines, t = ["40 Enter"], 60
while t < 2250 and len(lines) < 400:
    lines.append("%d %s" % (t, r.choice(["Up", "Down", "Left", "Right", "Space", "w", "s"])))
    t += r.randint(2, 9)
lines += ["2260 Esc", "2280 y", "2330 Space", "2400 A", "2410 B", "2420 C", "3000 D"]
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
EOF
rm -f "$TMP/d/score.scr"
"$H" --dir "$TMP/d" --keys "$TMP/random.txt" --max-ticks 2500 --record "$TMP/cut.zrp" \
     --dump-at-exit "$TMP/cut-rec.json" >/dev/null 2>&1
[ $? -eq 4 ] || bad "the random run did not end at the tick limit"
rm -f "$TMP/d/score.scr"
expect 0 "the replay ends as recorded" --dir "$TMP/d" --replay "$TMP/cut.zrp" --dump-at-exit "$TMP/cut-play.json"
cmp -s "$TMP/cut-rec.json" "$TMP/cut-play.json" ||
  bad "the cut recording's replay ends elsewhere: $(diff "$TMP/cut-rec.json" "$TMP/cut-play.json" | head -5)"
rm -f "$TMP/d/score.scr"

# --- Damaged replays: refused, and nothing else done ---
size=$(stat -c %s "$TMP/run.zrp")
python3 - "$TMP/run.zrp" "$TMP" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
out = sys.argv[2]
open(out + "/cut.zrp", "wb").write(data[:len(data) // 2])
open(out + "/flip.zrp", "wb").write(data[:40] + bytes([data[40] ^ 1]) + data[41:])
open(out + "/empty.zrp", "wb").write(b"")
open(out + "/other.zrp", "wb").write(b"GIF89a" + data[6:])
EOF
for f in cut flip empty other; do
  rm -f "$TMP/never.json"
  expect 1 "the replay $TMP/$f.zrp is" --dir "$TMP/d" --replay "$TMP/$f.zrp" --dump-at-exit "$TMP/never.json"
  [ -e "$TMP/never.json" ] && bad "$f.zrp: the game ran after the replay was refused"
done
expect 1 "cannot read the replay" --dir "$TMP/d" --replay "$TMP/missing.zrp"
# Not a file, or larger than any recording: refused at once, never waited for.
mkfifo "$TMP/fifo-in.zrp"
expect 1 "cannot read the replay $TMP/fifo-in.zrp: it is not a regular file" --dir "$TMP/d" --replay "$TMP/fifo-in.zrp"
cp "$TMP/run.zrp" "$TMP/huge.zrp"
truncate -s 64M "$TMP/huge.zrp" && truncate -s +1 "$TMP/huge.zrp"
expect 1 "cannot read the replay $TMP/huge.zrp: it is larger than 64 MB" --dir "$TMP/d" --replay "$TMP/huge.zrp"
expect 2 "cannot go together" --dir "$TMP/d" --replay "$TMP/run.zrp" --keys "$TMP/keys.txt"

# --- A place --record cannot use: one line and status 2, before the data
# files are looked for (the empty directory has none) or a window opens ---
mkdir -p "$TMP/empty" "$TMP/adir"
mkfifo "$TMP/fifo.zrp"
ln -s "$TMP/keys.txt" "$TMP/link.zrp"
for place in "$TMP/fifo.zrp" "$TMP/link.zrp" "$TMP/adir" "$TMP/nowhere/x.zrp"; do
  expect 2 "cannot record to $place: " --dir "$TMP/empty" --record "$place" --keys "$TMP/keys.txt"
  [ "$(wc -l <"$TMP/err.txt")" -eq 1 ] || bad "--record $place: more than one line: $(cat "$TMP/err.txt")"
  if [ -x "$BUILD/bin/zumpek" ]; then
    (cd "$TMP/empty" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$TMP/cfg" ZUMPEK_USER_DIR= \
       "$BUILD/bin/zumpek" --record "$place" >/dev/null 2>"$TMP/err.txt")
    got=$?
    [ $got -eq 2 ] || bad "zumpek --record $place ended with $got, not 2: $(cat "$TMP/err.txt")"
    [ "$(cat "$TMP/err.txt")" = "zumpek: $(grep -o 'cannot record to.*' "$TMP/err.txt")" ] &&
      [ "$(wc -l <"$TMP/err.txt")" -eq 1 ] || bad "zumpek --record $place said: $(cat "$TMP/err.txt")"
    [ -e "$TMP/cfg" ] && bad "zumpek --record $place wrote its config before refusing"
  fi
done
[ -p "$TMP/fifo.zrp" ] && [ -L "$TMP/link.zrp" ] || bad "a refused record place was changed"
# A game that fails at its start (no data files) plays no game: the file
# named stays as it was.
printf 'an older recording' >"$TMP/old.zrp"
"$H" --dir "$TMP/empty" --keys "$TMP/keys.txt" --record "$TMP/old.zrp" >/dev/null 2>&1
[ "$(cat "$TMP/old.zrp")" = "an older recording" ] || bad "a failed start replaced the recording"
[ -z "$(ls -A "$TMP/empty")" ] || bad "a failed start left files: $(ls -A "$TMP/empty")"

# --- A changed level is named ---
cp -r "$TMP/d" "$TMP/d2"
printf '\x01' | dd of="$TMP/d2/nivel1.bin" bs=1 seek=100 conv=notrunc status=none
expect 6 "data file nivel1.bin differs from the recorded one" --dir "$TMP/d2" --replay "$TMP/run.zrp"
rm "$TMP/d2/nivel1.bin"
expect 6 "data file nivel1.bin is missing" --dir "$TMP/d2" --replay "$TMP/run.zrp"

# --- A recorded state the game does not reach is named ---
python3 - "$TMP/run.zrp" "$TMP/score.zrp" <<'EOF'
import struct, sys, zlib
data = bytearray(open(sys.argv[1], "rb").read())
t = len(data) - 44
score = struct.unpack_from("<i", data, t + 24)[0]
struct.pack_into("<i", data, t + 24, score + 10)
struct.pack_into("<I", data, len(data) - 4, zlib.crc32(bytes(data[:-4])))
open(sys.argv[2], "wb").write(data)
EOF
expect 5 "score: " --dir "$TMP/d" --replay "$TMP/score.zrp"

[ $fail -eq 0 ] && echo "replay statuses ok"
exit $fail
