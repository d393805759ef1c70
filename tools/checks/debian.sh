#!/usr/bin/env bash
# Builds the Debian packages (zumpek, zumpek-tools) with dpkg-buildpackage
# in a scratch copy of the source tree, so the tree itself stays clean;
# checks what each package holds, unpacks both into a scratch root and runs
# the programs there, and runs lintian, which must report no error and no
# warning. The package build runs the tests through dh_auto_test, unless
# ZUMPEK_DEBIAN_NOCHECK=1 (tools/test.sh sets it: its three builds have just
# run those tests) builds the packages with DEB_BUILD_OPTIONS=nocheck.
# Argument: the repository root. Environment: JOBS (parallel build jobs,
# default 4), ZUMPEK_DEBIAN_KEEP=DIR keeps the built packages in DIR.
set -uo pipefail
ROOT=${1:?repository root}
JOBS=${JOBS:-4}
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
ok() { echo "ok: $*"; }

for tool in dpkg-buildpackage dpkg-deb lintian git fakeroot; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: needs $tool (see tools/deps.sh)"; exit 1; }
done

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
SRC=$TMP/zumpek-1.0
mkdir -p "$SRC"
# The files of the tree as git knows them (committed or not, but not
# ignored): no build directories, no editor leftovers.
(cd "$ROOT" && git ls-files -z --cached --others --exclude-standard) |
  (cd "$ROOT" && xargs -0 cp --parents -t "$SRC" 2>/dev/null)
[ -f "$SRC/debian/control" ] || { echo "FAIL: no debian/ in the tree"; exit 1; }

echo "building the packages (log: dpkg-buildpackage.log)"
OPTIONS="parallel=$JOBS"
[ "${ZUMPEK_DEBIAN_NOCHECK:-0}" = 1 ] && OPTIONS="$OPTIONS nocheck"
if ! (cd "$SRC" && DEB_BUILD_OPTIONS="$OPTIONS" dpkg-buildpackage -us -uc -b) >"$TMP/build.log" 2>&1; then
  tail -60 "$TMP/build.log"
  echo "FAIL: dpkg-buildpackage"
  exit 1
fi
tests=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$TMP/build.log" | tail -1)
if [ "${ZUMPEK_DEBIAN_NOCHECK:-0}" = 1 ]; then
  [ -z "$tests" ] && ok "built without the tests (nocheck)" || fail "a nocheck build ran tests"
else
  [ -n "$tests" ] && ok "dh_auto_test: $tests" || fail "the package build ran no tests"
fi

ARCH=$(dpkg-architecture -qDEB_HOST_ARCH)
GAME=$TMP/zumpek_1.0_$ARCH.deb
TOOLS=$TMP/zumpek-tools_1.0_$ARCH.deb
for deb in "$GAME" "$TOOLS"; do
  [ -f "$deb" ] || { echo "FAIL: $(basename "$deb") was not built"; ls "$TMP"; exit 1; }
done

# --- What each package holds --------------------------------------------------
# The files and links of a package (no directories), its documentation aside.
contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | grep -v '^/usr/share/doc/' | sort; }
contents "$GAME" >"$TMP/game.list"
contents "$TOOLS" >"$TMP/tools.list"
for f in /usr/games/zumpek /usr/lib/games/zumpek/zumpek \
  /usr/share/games/zumpek/nivel1.bin /usr/share/games/zumpek/nivel5.bin \
  /usr/share/games/zumpek/sprites.c8 /usr/share/games/zumpek/tablero.cim \
  /usr/share/applications/org.zumpek.Zumpek.desktop \
  /usr/share/metainfo/org.zumpek.Zumpek.metainfo.xml \
  /usr/share/icons/hicolor/48x48/apps/org.zumpek.Zumpek.png \
  /usr/share/man/man6/zumpek.6.gz; do
  grep -qxF "$f" "$TMP/game.list" || fail "zumpek lacks $f"
done
for f in /usr/bin/zumpek-headless /usr/bin/zumpek-level /usr/bin/zumpek-image \
  /usr/share/man/man1/zumpek-headless.1.gz /usr/share/man/man1/zumpek-level.1.gz \
  /usr/share/man/man1/zumpek-image.1.gz; do
  grep -qxF "$f" "$TMP/tools.list" || fail "zumpek-tools lacks $f"
done
both=$(comm -12 "$TMP/game.list" "$TMP/tools.list")
[ -z "$both" ] || fail "files in both packages: $both"
for pkg in zumpek zumpek-tools; do
  deb=$GAME
  [ "$pkg" = zumpek-tools ] && deb=$TOOLS
  dpkg-deb -c "$deb" >"$TMP/full.list"
  grep -q "\./usr/share/doc/$pkg/copyright\$" "$TMP/full.list" || fail "$pkg has no copyright file"
done
ok "package contents ($(wc -l <"$TMP/game.list") and $(wc -l <"$TMP/tools.list") files)"

# --- Unpacked into a scratch root, the programs answer -------------------------
R=$TMP/root
dpkg-deb -x "$GAME" "$R"
dpkg-deb -x "$TOOLS" "$R"
out=$(env -i PATH=/usr/bin:/bin HOME="$TMP/home" "$R/usr/games/zumpek" --version 2>&1)
[ "$out" = "zumpek 1.0" ] || fail "zumpek --version from the package: '$out'"
for tool in zumpek-headless zumpek-level zumpek-image; do
  "$R/usr/bin/$tool" --help >"$TMP/help.out" 2>&1 || fail "$tool --help: status $?"
  grep -q "usage: $tool" "$TMP/help.out" || fail "$tool --help prints no usage"
done
# The packaged headless game on the packaged data: it reaches the menu.
mkdir -p "$TMP/run"
cp "$R"/usr/share/games/zumpek/* "$TMP/run/"
"$R/usr/bin/zumpek-headless" --dir "$TMP/run" --max-ticks 400 --shot-at-exit "$TMP/menu.png" >/dev/null 2>&1
st=$?
[ "$st" -eq 3 ] && [ -s "$TMP/menu.png" ] || fail "the packaged headless game did not reach the menu (status $st)"
# With no --dir, the packaged tools find the packaged data, and a run as
# root (this check's user) writes only into the player's directory.
(cd "$R/.." && find "$R/usr/share/games/zumpek" -printf '%p %s %m %T@\n' | sort) >"$TMP/data.before"
out=$(cd "$TMP" && HOME="$TMP/home" XDG_DATA_HOME= "$R/usr/bin/zumpek-headless" --replay "$ROOT/tests/replays/death.zrp" 2>&1)
st=$?
[ "$st" -eq 0 ] || fail "zumpek-headless --replay from the package: status $st, $out"
(cd "$TMP" && HOME="$TMP/home" XDG_DATA_HOME= "$R/usr/bin/zumpek-headless" --dir "$R/usr/share/games/zumpek" --max-ticks 100) >/dev/null 2>&1
[ -s "$TMP/home/.local/share/zumpek/score.scr" ] || fail "the packaged headless game kept no score in the player's directory"
(cd "$R/.." && find "$R/usr/share/games/zumpek" -printf '%p %s %m %T@\n' | sort) >"$TMP/data.after"
cmp -s "$TMP/data.before" "$TMP/data.after" || fail "the packaged headless game wrote into the packaged data"
HOME="$TMP/home" XDG_DATA_HOME= "$R/usr/bin/zumpek-level" check "$R/usr/share/games/zumpek/nivel3.bin" >/dev/null 2>&1 ||
  fail "zumpek-level check of a packaged level"
ok "the packaged programs run from a scratch root"

# --- lintian ---------------------------------------------------------------------
CHANGES=$(ls "$TMP"/zumpek_1.0_"$ARCH".changes 2>/dev/null)
lintian --fail-on error,warning --info "$CHANGES" >"$TMP/lintian.txt" 2>&1
st=$?
if [ "$st" -eq 0 ] && ! grep -q '^[EW]:' "$TMP/lintian.txt"; then
  ok "lintian: no errors, no warnings ($(grep -c '^[IPX]:' "$TMP/lintian.txt") other notes)"
else
  fail "lintian (status $st):"
  grep '^[EW]:' "$TMP/lintian.txt" || cat "$TMP/lintian.txt"
fi
grep '^[IPX]:' "$TMP/lintian.txt" | sed 's/^/  lintian note: /'

if [ -n "${ZUMPEK_DEBIAN_KEEP:-}" ]; then
  mkdir -p "$ZUMPEK_DEBIAN_KEEP" && cp "$TMP"/*.deb "$TMP"/*.changes "$TMP/build.log" "$TMP/lintian.txt" "$ZUMPEK_DEBIAN_KEEP"/
fi
if [ "$fails" -ne 0 ]; then
  echo "debian check: $fails failures"
  exit 1
fi
echo "debian check passed"
