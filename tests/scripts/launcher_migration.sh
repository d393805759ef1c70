#!/usr/bin/env bash
# The launcher's one move of an earlier version's data copies out of the
# player's directory: a copy equal to the installed file goes, a copy with
# the bytes an earlier version shipped (its level 5, built again from that
# version's source in tests/fixtures) moves to old-data/, and a player's own
# level or picture stays, then and at every later start. The build is
# installed into a scratch root, with a stand-in for the game behind the
# launcher.
# Arguments: BUILD_DIR SOURCE_DIR
set -uo pipefail
BUILD=$(cd "${1:?build dir}" && pwd)
SRC=$(cd "${2:?source dir}" && pwd)
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

if ! DESTDIR=$TMP/root cmake --install "$BUILD" --prefix /usr >"$TMP/install.log" 2>&1; then
  cat "$TMP/install.log"; echo "FAIL: cmake --install"; exit 1
fi
# The build's own layout (a distribution may have set a games layout).
cache() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }
DATA_REL=$(cache ZUMPEK_DATA_DIR) BIN_REL=$(cache CMAKE_INSTALL_BINDIR)
LAUNCHER_REL=$(cache ZUMPEK_LAUNCHER_DIR) GAME_REL=$(cache ZUMPEK_GAME_DIR)
P=$TMP/root/usr
DATA=$P/${DATA_REL:-share/zumpek/data}
GAME=$P/${GAME_REL:-libexec/zumpek}/zumpek
# The stand-in game only says it ran.
[ -f "$GAME" ] || { echo "FAIL: no game installed at $GAME"; exit 1; }
printf '#!/bin/sh\necho ran >"%s/ran"\n' "$TMP" >"$GAME"
chmod 755 "$GAME"
launch() { (cd "$TMP" && env -i PATH="$PATH" HOME="$TMP/home" "$P/${LAUNCHER_REL:-bin}/zumpek") >"$TMP/out" 2>&1 </dev/null; }
U=$TMP/home/.local/share/zumpek

# The player's directory as an earlier version left it, and what the player added.
mkdir -p "$U"
printf 'scores' >"$U/score.scr"
cp "$DATA/nivel2.bin" "$U/nivel2.bin"                                   # a copy of today's file
"$BUILD/bin/zumpek-level" build "$SRC/tests/fixtures/nivel5-earlier.txt" "$U/nivel5.bin" ||
  { echo "FAIL: cannot build the earlier level 5"; exit 1; }
cmp -s "$U/nivel5.bin" "$DATA/nivel5.bin" && fail "the fixture is today's level 5, not an earlier one"
cp "$U/nivel5.bin" "$TMP/earlier-nivel5.bin"
cp "$DATA/nivel4.bin" "$U/nivel3.bin"                                   # the player's own level 3
cp "$DATA/wall2.cim" "$U/wall3.cim"                                     # and picture
printf 'notes' >"$U/notes.txt"
cp "$TMP/earlier-nivel5.bin" "$U/nivel1.bin"                            # an earlier level 5 as level 1: the player's

launch
[ -e "$TMP/ran" ] || fail "the game did not start: $(cat "$TMP/out")"
(cd "$U" && find . -type f | sort) >"$TMP/after.txt"
printf '%s\n' ./.data-in-place ./nivel1.bin ./nivel3.bin ./notes.txt ./old-data/nivel5.bin ./score.scr ./wall3.cim \
  >"$TMP/want.txt"
diff -u "$TMP/want.txt" "$TMP/after.txt" >"$TMP/diff.txt" || fail "the player's directory after the first start: $(cat "$TMP/diff.txt")"
cmp -s "$U/old-data/nivel5.bin" "$TMP/earlier-nivel5.bin" || fail "the moved copy changed"
cmp -s "$U/nivel3.bin" "$DATA/nivel4.bin" || fail "the player's level changed"
[ "$(cat "$U/score.scr")" = scores ] || fail "the scores changed"
grep -q "1 old data files moved to $U/old-data" "$TMP/out" || fail "no word of the moved file: $(cat "$TMP/out")"

# Later starts move nothing, not even an earlier version's bytes put there now.
cp "$TMP/earlier-nivel5.bin" "$U/nivel5.bin"
launch
[ -f "$U/nivel5.bin" ] || fail "a file put there after the first start was moved"
[ ! -s "$TMP/out" ] || fail "a later start says: $(cat "$TMP/out")"

# A directory the game made itself (it carries the mark) is never sorted.
rm -rf "$TMP/home"
mkdir -p "$U"
: >"$U/.data-in-place"
cp "$TMP/earlier-nivel5.bin" "$U/nivel5.bin"
launch
[ -f "$U/nivel5.bin" ] || fail "a marked directory was sorted"

[ "$fails" -eq 0 ] || { echo "launcher migration: $fails failures"; exit 1; }
echo "launcher migration: all checks passed"
