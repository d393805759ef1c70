#!/usr/bin/env bash
# The [keys] section of a config file in a headless run of the whole game:
# J and L bound to down and right steer as the arrows do, the right arrow
# given away steers no more, a recording made with the binding replays the same
# without it (the keystrokes carry the binding), and a bad key name is
# reported with its line.
# Arguments: BUILD_DIR SOURCE_DIR
set -uo pipefail
BUILD=${1:?build dir}
H=$BUILD/bin/zumpek-headless
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
printf '[keys]\n; the arrows and J L\ndown = j, Down\nright = l\n' >"$TMP/keys.ini"

# play NAME KEYS [ARGS...]: Enter starts a game, then the two keys; the
# player's place and heading at tick 140 go to $TMP/NAME.player.
play() {
  local name=$1 keys=$2; shift 2
  rm -rf "$TMP/data"; cp -r "$BUILD/data" "$TMP/data"
  printf '30 Enter\n%s\n' "$keys" >"$TMP/$name.keys"
  "$H" --dir "$TMP/data" --keys "$TMP/$name.keys" --max-ticks 140 --dump-at-exit "$TMP/$name.json" "$@" \
    >/dev/null 2>"$TMP/$name.err"
  local st=$?
  [ "$st" -eq 4 ] || fail "$name: status $st: $(cat "$TMP/$name.err")"
  grep '"player"' "$TMP/$name.json" >"$TMP/$name.player" 2>/dev/null
}
play arrows $'60 Down\n80 Right'
play letters $'60 j\n80 l' --config "$TMP/keys.ini"
play unbound $'60 j\n80 l'
play given_away $'60 Down\n80 Right' --config "$TMP/keys.ini"
[ -s "$TMP/arrows.player" ] || fail "no dump of the arrows' run"
cmp -s "$TMP/arrows.player" "$TMP/letters.player" ||
  fail "J and L bound to down and right do not steer as the arrows: $(cat "$TMP/arrows.player") / $(cat "$TMP/letters.player")"
cmp -s "$TMP/arrows.player" "$TMP/unbound.player" && fail "J and L steer without a binding"
cmp -s "$TMP/arrows.player" "$TMP/given_away.player" && fail "the right arrow still steers after right = l"

# Recorded with the binding, replayed without it.
play recorded $'60 j\n80 l' --config "$TMP/keys.ini" --record "$TMP/bound.zrp"
"$H" --dir "$TMP/data" --replay "$TMP/bound.zrp" --dump-at-exit "$TMP/replayed.json" >/dev/null 2>"$TMP/replay.err"
st=$?
[ "$st" -eq 0 ] || fail "the replay of a bound run: status $st: $(cat "$TMP/replay.err")"
cmp -s "$TMP/recorded.json" "$TMP/replayed.json" || fail "the replay ends elsewhere than its recording"

# A bad name: the file's line, and no run.
printf '[keys]\nup = w\nleft = Lft\n' >"$TMP/bad.ini"
"$H" --dir "$TMP/data" --config "$TMP/bad.ini" --max-ticks 10 >/dev/null 2>"$TMP/bad.err"
st=$?
[ "$st" -eq 2 ] && grep -qF "$TMP/bad.ini:3: unknown key 'Lft'" "$TMP/bad.err" ||
  fail "a bad key name: status $st, $(cat "$TMP/bad.err")"

[ "$fails" -eq 0 ] || { echo "keys in a headless run: $fails failures"; exit 1; }
echo "keys in a headless run: all checks passed"
