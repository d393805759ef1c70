#!/usr/bin/env bash
# The tools find an installed game: the build installed into a scratch root
# (cmake --install, prefix /usr), then zumpek-headless and zumpek-level run
# from there with no data directory given. They read the installed data with
# the player's directory over it, write scores only into the player's
# directory (or a temporary one with --keep-nothing), and never write into
# installed or read-only data, also as root and also when named with --dir.
# A build tree's data directory named with --dir is still played in place.
# Arguments: BUILD_DIR SOURCE_DIR
set -uo pipefail
BUILD=$(cd "${1:?build dir}" && pwd)
SRC=$(cd "${2:?source dir}" && pwd)
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
TMP=$(mktemp -d)
trap 'chmod -R u+w "$TMP" 2>/dev/null; rm -rf "$TMP"' EXIT

[ -f "$BUILD/cmake_install.cmake" ] || { echo "FAIL: $BUILD is not a configured build tree"; exit 1; }
if ! DESTDIR=$TMP/root cmake --install "$BUILD" --prefix /usr >"$TMP/install.log" 2>&1; then
  cat "$TMP/install.log"; echo "FAIL: cmake --install"; exit 1
fi
# The build's own layout (a distribution may have set a games layout).
cache() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }
DATA_REL=$(cache ZUMPEK_DATA_DIR) BIN_REL=$(cache CMAKE_INSTALL_BINDIR)
LAUNCHER_REL=$(cache ZUMPEK_LAUNCHER_DIR) GAME_REL=$(cache ZUMPEK_GAME_DIR)
R=$TMP/root/usr
DATA=$R/${DATA_REL:-share/zumpek/data}
H=$R/${BIN_REL:-bin}/zumpek-headless
[ -x "$H" ] && [ -f "$DATA/nivel1.bin" ] || { echo "FAIL: nothing installed at $R"; exit 1; }
# Data files only: no folder a played build/data holds, no score table.
extra=$(cd "$DATA" && find . -mindepth 1 \( -type d -o ! \( -name '*.bin' -o -name '*.c8' -o -name '*.cim' \) \) | head -5)
[ -z "$extra" ] || fail "the install put more than data files into the data directory: $extra"
# A fixed player: HOME in the scratch tree, no XDG_DATA_HOME, temporary
# files in a directory of our own (so a left one shows).
export HOME=$TMP/home TMPDIR=$TMP/tmp
unset XDG_DATA_HOME
mkdir -p "$HOME" "$TMPDIR"
PLAYER=$HOME/.local/share/zumpek

# snapshot DIR: every entry with its size, mode and time, and every file's sum.
snapshot() { (cd "$1" && find . -printf '%p %s %m %T@\n' | sort && find . -type f -exec md5sum {} + | sort); }
snapshot "$DATA" >"$TMP/data.before"
same_data() {   # same_data WHAT: the installed data is as installed
  snapshot "$DATA" >"$TMP/data.after"
  cmp -s "$TMP/data.before" "$TMP/data.after" || fail "$1 wrote into the installed data: $(diff "$TMP/data.before" "$TMP/data.after" | head -5)"
}
# run WANT ARGS...: zumpek-headless from the installed tree, from another directory.
run() {
  local want=$1; shift
  (cd "$TMP" && "$H" "$@") >"$TMP/out" 2>"$TMP/err"
  local st=$?
  [ "$st" -eq "$want" ] || fail "zumpek-headless $* ended with $st, not $want: $(cat "$TMP/err")"
}

# The README's replay command, word for word, for the installed game.
run 0 --replay "$SRC/tests/replays/death.zrp"
grep -q "the replay ends as recorded" "$TMP/err" || fail "--replay: $(cat "$TMP/err")"
same_data "--replay"

# A run that writes (the game makes score.scr at its start): into the
# player's directory, made for it with its mark, never beside the data.
run 3 --max-ticks 200
[ -s "$PLAYER/score.scr" ] || fail "no score.scr in the player's directory $PLAYER"
[ -e "$PLAYER/.data-in-place" ] || fail "the player's directory lacks the mark of a new one"
same_data "a plain run"

# Named with --dir, the installed data is still only read, also with its
# write bits gone, and also as root (whom the bits do not stop).
rm -f "$PLAYER/score.scr"
run 3 --dir "$DATA" --max-ticks 200
[ -s "$PLAYER/score.scr" ] || fail "--dir on the installed data: no score.scr in the player's directory"
chmod -R a-w "$DATA"
snapshot "$DATA" >"$TMP/data.before"
run 3 --dir "$DATA" --max-ticks 200
same_data "--dir on read-only installed data"

# A read-only copy elsewhere counts as installed data too.
cp -r "$BUILD/data" "$TMP/ro"
rm -f "$TMP/ro/score.scr"
rm -rf "$TMP/ro/replays" "$TMP/ro/screenshots"
chmod -R a-w "$TMP/ro"
run 3 --dir "$TMP/ro" --max-ticks 200
[ -e "$TMP/ro/score.scr" ] && fail "a read-only --dir got a score.scr"

# --keep-nothing: the player's table is read, nothing is written anywhere,
# and the temporary directory goes.
cp "$PLAYER/score.scr" "$TMP/table.before"
run 3 --keep-nothing --max-ticks 200
cmp -s "$PLAYER/score.scr" "$TMP/table.before" || fail "--keep-nothing changed the player's table"
[ -z "$(ls -A "$TMPDIR")" ] || fail "--keep-nothing left $(ls -A "$TMPDIR")"
rm -rf "$PLAYER"
run 3 --keep-nothing --max-ticks 200
[ -e "$PLAYER" ] && fail "--keep-nothing made the player's directory"

# A build tree's data directory is played in place, as before.
mkdir -p "$TMP/copy" && cp "$BUILD"/data/*.bin "$BUILD"/data/*.c8 "$BUILD"/data/*.cim "$TMP/copy/"
run 3 --dir "$TMP/copy" --max-ticks 200
[ -s "$TMP/copy/score.scr" ] || fail "--dir on a build's data: no score.scr there"

# The build tree's own program has no installed data beside it: it says so
# and names --dir.
(cd "$TMP" && "$BUILD/bin/zumpek-headless" --max-ticks 10) >/dev/null 2>"$TMP/err"
st=$?
[ "$st" -eq 2 ] && grep -q -- "--dir" "$TMP/err" || fail "no data beside the build's program: status $st, $(cat "$TMP/err")"

# zumpek-level check of a level in the player's directory finds the
# installed pictures and sprites it names.
mkdir -p "$PLAYER"
cp "$DATA/nivel2.bin" "$PLAYER/nivel2.bin"
"$R/${BIN_REL:-bin}/zumpek-level" check "$PLAYER/nivel2.bin" >"$TMP/out" 2>&1 || fail "zumpek-level check with the installed data: $(cat "$TMP/out")"

[ "$fails" -eq 0 ] || { echo "installed tools: $fails failures"; exit 1; }
echo "installed tools: all checks passed"
