#!/usr/bin/env bash
# Installs the normal build tree into a fresh DESTDIR and checks what a
# player or a distribution gets: the exact set of installed files, the
# desktop entry and AppStream metainfo (validated, and agreeing with each
# other and with the launcher and icons), the man page, and the launcher:
# where it puts the per-user directory, the first start, a second start, an
# upgrade and a read-only installation. Last, the installed game is started
# through its launcher under a virtual X server and played with xdotool: a
# high score lands in the per-user directory and survives a second start.
# Argument: the repository root. Environment: ZUMPEK_BUILD_DIR (default
# ROOT/build), ZUMPEK_INSTALL_XVFB=0 skips the played run.
set -uo pipefail
ROOT=${1:?repository root}
BUILD=${ZUMPEK_BUILD_DIR:-$ROOT/build}
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
ok() { echo "ok: $*"; }

for tool in cmake desktop-file-validate appstreamcli groff man col od setpriv; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: needs $tool (see tools/deps.sh)"; exit 1; }
done
[ -f "$BUILD/cmake_install.cmake" ] || { echo "FAIL: $BUILD is not a configured build tree"; exit 1; }

TMP=$(mktemp -d)
XVFB_PID="" GAME_PID=""
cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  chmod -R u+w "$TMP" 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT
trap 'echo "FAIL: stopped by a signal"; exit 1' INT TERM HUP
# The launcher runs as an ordinary user in the read-only case: the whole
# scratch tree must be reachable for it.
chmod 755 "$TMP"

# --- Install ---------------------------------------------------------------
STAGE=$TMP/stage
if ! DESTDIR=$STAGE cmake --install "$BUILD" --prefix /usr >"$TMP/install.log" 2>&1; then
  cat "$TMP/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
P=$STAGE/usr

# --- The exact file list ------------------------------------------------------
{
  printf '%s\n' bin/zumpek bin/zumpek-headless bin/zumpek-image bin/zumpek-level \
    libexec/zumpek/zumpek \
    share/applications/org.zumpek.Zumpek.desktop \
    share/metainfo/org.zumpek.Zumpek.metainfo.xml \
    share/man/man6/zumpek.6
  for s in 16 32 48 64 128 256; do echo "share/icons/hicolor/${s}x${s}/apps/org.zumpek.Zumpek.png"; done
  for n in 1 2 3 4 5; do echo "share/zumpek/data/nivel$n.bin"; done
  for f in sprites chaser1 chaser2 chaser3 prey1 prey2; do echo "share/zumpek/data/$f.c8"; done
  for f in tablero gameover wall1 wall2 wall3 wall4 wall5; do echo "share/zumpek/data/$f.cim"; done
} | sort >"$TMP/expected.txt"
(cd "$STAGE" && find . ! -type d | sed 's|^\./usr/||; s|^\./|OUTSIDE /usr: |' | sort) >"$TMP/installed.txt"
if diff -u "$TMP/expected.txt" "$TMP/installed.txt" >"$TMP/list.diff"; then
  ok "installed file list ($(wc -l <"$TMP/expected.txt") files)"
else
  fail "installed file list differs (- expected, + installed):"
  sed -n '3,$p' "$TMP/list.diff" | grep '^[-+]'
fi
for f in bin/zumpek bin/zumpek-headless bin/zumpek-image bin/zumpek-level libexec/zumpek/zumpek; do
  [ -x "$P/$f" ] || fail "$f is not executable"
done
for f in $(cd "$P" && find share -type f); do
  [ -x "$P/$f" ] && fail "$f is executable"
done

# --- Desktop entry, metainfo, icons: valid and in agreement -----------------
DESKTOP=$P/share/applications/org.zumpek.Zumpek.desktop
META=$P/share/metainfo/org.zumpek.Zumpek.metainfo.xml
if out=$(desktop-file-validate "$DESKTOP" 2>&1) && [ -z "$out" ]; then
  ok "desktop-file-validate"
else
  fail "desktop-file-validate: $out"
fi
if out=$(appstreamcli validate --no-net "$META" 2>&1); then
  ok "appstreamcli validate --no-net"
else
  fail "appstreamcli validate: $out"
fi
key() { sed -n "s/^$1=//p" "$DESKTOP"; }
[ "$(key Type)" = Application ] || fail "desktop entry: Type is '$(key Type)'"
[ "$(key Exec)" = zumpek ] || fail "desktop entry: Exec is '$(key Exec)', the launcher is bin/zumpek"
[ "$(key Terminal)" = false ] || fail "desktop entry: Terminal is '$(key Terminal)'"
[ "$(key Categories)" = "Game;ArcadeGame;" ] || fail "desktop entry: Categories is '$(key Categories)'"
[ "$(key Icon)" = org.zumpek.Zumpek ] || fail "desktop entry: Icon is '$(key Icon)'"
meta_id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$META")
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$META")
[ "$meta_id" = org.zumpek.Zumpek ] || fail "metainfo id is '$meta_id'"
[ "$(basename "$META" .metainfo.xml)" = "$meta_id" ] || fail "metainfo file name does not match its id '$meta_id'"
[ "$launchable" = "$(basename "$DESKTOP")" ] || fail "metainfo launchable '$launchable' is not the desktop file $(basename "$DESKTOP")"
[ "$launchable" = "$meta_id.desktop" ] || fail "metainfo launchable '$launchable' does not match its id"
tr -d ' \n' <"$META" | grep -q '<supports>[^/]*<control>keyboard</control>' ||
  fail "metainfo does not declare keyboard control under <supports>"
grep -q "<binary>zumpek</binary>" "$META" || fail "metainfo does not provide the binary zumpek"
for s in 16 32 48 64 128 256; do
  icon=$P/share/icons/hicolor/${s}x${s}/apps/org.zumpek.Zumpek.png
  # The PNG signature and the IHDR fields: width, height, bit depth 8,
  # colour type 6 (RGBA).
  hdr=$(od -An -v -tx1 -N26 "$icon" 2>/dev/null | tr -d ' \n')
  want=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x0806' "$s" "$s")
  [ "$hdr" = "$want" ] || fail "icon ${s}x${s} is not a ${s}x${s} 8-bit RGBA PNG (header $hdr)"
done
ok "desktop entry, metainfo and icons agree"

# --- Man page -----------------------------------------------------------------
MAN=$P/share/man/man6/zumpek.6
warn=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$MAN" 2>&1)
[ -z "$warn" ] || fail "groff warns about the man page: $warn"
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$MAN" 2>"$TMP/man.err" | col -b)
[ -s "$TMP/man.err" ] && fail "man -l: $(cat "$TMP/man.err")"
for want in NAME SYNOPSIS KEYS FILES score.scr "XDG_DATA_HOME" ".local/share/zumpek" Space Esc; do
  grep -qF -- "$want" <<<"$text" || fail "the rendered man page lacks '$want'"
done
ok "man page renders"

# --- The launcher, with the real game (without a window) standing in -----------
# A copy of the installed tree whose game is the installed zumpek-headless:
# the same game, the same data loading, virtual time. It runs in whatever
# directory the launcher chose and records that directory; ZP_KEYS may name
# a key script for it.
T=$TMP/tree
cp -a "$P" "$T"
rm "$T/libexec/zumpek/zumpek"
cat >"$T/libexec/zumpek/zumpek" <<WRAP
#!/bin/sh
pwd >"$TMP/game-cwd"
exec "$T/bin/zumpek-headless" --max-ticks 3000 \${ZP_KEYS:+--keys "\$ZP_KEYS"}
WRAP
chmod 755 "$T/libexec/zumpek/zumpek"
cat >"$TMP/play-keys.txt" <<'KEYS'
# New Game, some steering, abandon, the game-over picture, a name, the exit
40 Enter
70 Right
90 Down
110 Left
130 Up
150 Esc
152 Y
175 Space
185 L A U N C H
195 Enter
210 Up
211 Enter
215 Y
KEYS
DATA=$T/share/zumpek/data
LAUNCH_STATUS=0
mkdir -p "$TMP/cwd"

# launch [ENV...]: runs the copy's launcher with exactly this environment
# (plus PATH); status in LAUNCH_STATUS, output in $TMP/launch.out.
launch() {
  rm -f "$TMP/game-cwd"
  # From a scratch directory: a relative XDG_DATA_HOME wrongly taken must not
  # land in the caller's directory.
  (cd "$TMP/cwd" && env -i PATH="$PATH" "$@" "$T/bin/zumpek") >"$TMP/launch.out" 2>&1 </dev/null
  LAUNCH_STATUS=$?
}
# same_data DIR: every installed data file has an equal copy in DIR.
same_data() {
  local f
  for f in "$DATA"/*; do
    cmp -s "$f" "$1/$(basename "$f")" || { basename "$f"; return 1; }
  done
}

# Where the per-user directory goes, and the first start there.
#   case name | XDG_DATA_HOME (unset, or a value) | directory expected, under the case's scratch dir
while IFS='|' read -r name xdg expect; do
  C=$TMP/case-$name
  mkdir -p "$C/home"
  envs=(HOME="$C/home")
  [ "$xdg" = "-" ] || envs+=(XDG_DATA_HOME="${xdg//@/$C}")
  launch "${envs[@]}"
  dir=$C/$expect
  # Status 3: the headless game waits for a key at the menu after its
  # (empty) key script, so it started up completely.
  if [ "$LAUNCH_STATUS" -ne 3 ]; then
    fail "launcher ($name): status $LAUNCH_STATUS: $(head -c 600 "$TMP/launch.out")"
    continue
  fi
  [ "$(cat "$TMP/game-cwd" 2>/dev/null)" = "$dir" ] ||
    fail "launcher ($name): the game ran in '$(cat "$TMP/game-cwd" 2>/dev/null)', not $dir"
  missing=$(same_data "$dir") || fail "launcher ($name): $missing was not copied into $dir"
  [ "$(stat -c %s "$dir/score.scr" 2>/dev/null)" = 390 ] || fail "launcher ($name): the game made no score.scr in $dir"
  [ -z "$(find "$C" -name '.*.new')" ] || fail "launcher ($name): temporary copies left behind"
  others=$(cd "$C" && find . -name zumpek -type d | grep -vxF "./$expect")
  [ -z "$others" ] || fail "launcher ($name): also made $others"
  ok "launcher first start ($name): $dir"
done <<'CASES'
xdg-set|@/xdg|xdg/zumpek
xdg-unset|-|home/.local/share/zumpek
xdg-empty||home/.local/share/zumpek
xdg-relative|relative/xdg|home/.local/share/zumpek
CASES

# With neither variable there is nowhere to go: a message, and no game.
launch
if [ "$LAUNCH_STATUS" -ne 1 ] || [ -e "$TMP/game-cwd" ] || ! grep -q 'HOME' "$TMP/launch.out"; then
  fail "launcher without HOME and XDG_DATA_HOME: status $LAUNCH_STATUS, $(head -c 300 "$TMP/launch.out")"
fi

C=$TMP/case-xdg-set
U=$C/xdg/zumpek
E=(HOME="$C/home" XDG_DATA_HOME="$C/xdg")
cp "$U/score.scr" "$TMP/default-score.scr"
# A game with a high score, then a second start: the scores stay.
launch "${E[@]}" ZP_KEYS="$TMP/play-keys.txt"
if [ "$LAUNCH_STATUS" -ne 0 ] || cmp -s "$U/score.scr" "$TMP/default-score.scr"; then
  fail "launcher: the played game (status $LAUNCH_STATUS) saved no high score: $(tail -c 600 "$TMP/launch.out")"
fi
cp "$U/score.scr" "$TMP/played-score.scr"
launch "${E[@]}"
cmp -s "$U/score.scr" "$TMP/played-score.scr" || fail "launcher: a second start changed score.scr"
ok "launcher second start keeps the scores"

# An upgrade: a changed level file, a new data file; the player's stale copy
# is read-only. Both arrive, the scores stay.
chmod 444 "$U/nivel1.bin"
cp "$DATA/nivel2.bin" "$DATA/nivel1.bin"
cp "$DATA/wall1.cim" "$DATA/wall9.cim"
launch "${E[@]}"
[ "$LAUNCH_STATUS" -eq 3 ] || fail "launcher after an upgrade: status $LAUNCH_STATUS: $(head -c 600 "$TMP/launch.out")"
cmp -s "$U/nivel1.bin" "$DATA/nivel2.bin" || fail "launcher: the upgraded nivel1.bin did not replace the old one"
cmp -s "$U/wall9.cim" "$DATA/wall9.cim" || fail "launcher: a new data file of the upgrade was not copied"
cmp -s "$U/score.scr" "$TMP/played-score.scr" || fail "launcher: an upgrade changed score.scr"
# A score file shipped by mistake in the installed data never reaches the player.
cp "$TMP/default-score.scr" "$DATA/score.scr"
launch "${E[@]}"
cmp -s "$U/score.scr" "$TMP/played-score.scr" || fail "launcher: an installed score.scr overwrote the player's"
rm "$DATA/score.scr"
ok "launcher upgrade replaces data and keeps the scores"

# A read-only installation, started by an ordinary user (root could write
# anywhere), with the tree reached through a symbolic link to the launcher.
R=$TMP/case-readonly
mkdir -p "$R/home" "$R/links"
ln -s "$T/bin/zumpek" "$R/links/zumpek"
chown -R nobody "$R/home"
chmod -R a-w "$T"
chmod 755 "$TMP"
rm -f "$TMP/game-cwd"
(cd "$TMP/cwd" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -i PATH="$PATH" HOME="$R/home" "$R/links/zumpek") >"$TMP/launch.out" 2>&1 </dev/null
st=$?
chmod -R u+w "$T"
if [ "$st" -ne 3 ]; then
  fail "launcher on a read-only install: status $st: $(head -c 600 "$TMP/launch.out")"
else
  missing=$(same_data "$R/home/.local/share/zumpek") || fail "launcher on a read-only install: $missing not copied"
  [ "$(stat -c %a "$R/home/.local/share/zumpek/nivel1.bin")" = 644 ] ||
    fail "launcher on a read-only install: the copies are not writable by their owner ($(stat -c %a "$R/home/.local/share/zumpek/nivel1.bin"))"
  ok "launcher on a read-only install, through a symbolic link, as an ordinary user"
fi

# --- The installed game through its launcher, played under Xvfb ----------------
play_xvfb() {
  local tool
  for tool in Xvfb xdotool xwd python3; do
    command -v "$tool" >/dev/null 2>&1 || { fail "the played run needs $tool"; return; }
  done
  local XWD2PNG=$ROOT/tools/xshot/xwd2png.py SHOTS=$TMP/shots H=$TMP/xhome WIN="" n
  mkdir -p "$SHOTS" "$H"
  n=$((100 + $$ % 150))
  for _ in $(seq 40); do
    n=$((n + 1))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp >"$TMP/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do
      DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && break 2
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; XVFB_PID=""
  done
  [ -n "$XVFB_PID" ] || { fail "could not start Xvfb: $(tail -3 "$TMP/xvfb.log")"; return; }
  local D=":$n"
  local -a GENV=(env -i PATH="$PATH" HOME="$H" DISPLAY="$D" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy)
  local GREY=aaaaaa YELLOW=ffff55 BLUE=0000aa
  # wait_for WHAT SECONDS EXPECT...: screenshots until the window shows it.
  wait_for() {
    local what=$1 end=$((SECONDS + $2)) want; shift 2
    local args=()
    for want in "$@"; do args+=(--expect "$want"); done
    while :; do
      kill -0 "$GAME_PID" 2>/dev/null || { fail "the game ended while waiting for $what"; return 1; }
      if DISPLAY=$D xwd -id "$WIN" -silent >"$TMP/win.xwd" 2>/dev/null &&
         python3 "$XWD2PNG" "$TMP/win.xwd" "$SHOTS/$what.png" --size 640x480 "${args[@]}" >/dev/null 2>&1; then
        return 0
      fi
      [ "$SECONDS" -lt "$end" ] || { fail "the window did not show $what within the time"; return 1; }
      sleep 0.3
    done
  }
  keys() { DISPLAY=$D xdotool windowfocus "$WIN" 2>/dev/null; DISPLAY=$D xdotool key --clearmodifiers --delay 150 "$@"; }
  start() {
    "${GENV[@]}" "$P/bin/zumpek" >"$TMP/game.out" 2>&1 </dev/null &
    GAME_PID=$!
    WIN=""
    local end=$((SECONDS + 30))
    while [ -z "$WIN" ]; do
      kill -0 "$GAME_PID" 2>/dev/null || { fail "the game ended before its window opened: $(head -c 600 "$TMP/game.out")"; return 1; }
      [ "$SECONDS" -lt "$end" ] || { fail "no game window after 30s"; return 1; }
      WIN=$(DISPLAY=$D xdotool search --onlyvisible --name '^Zum - Pek$' 2>/dev/null | head -1)
      [ -n "$WIN" ] || sleep 0.2
    done
    DISPLAY=$D xdotool windowfocus --sync "$WIN" 2>/dev/null || true
  }
  finish() {
    local end=$((SECONDS + 20))
    while kill -0 "$GAME_PID" 2>/dev/null; do
      [ "$SECONDS" -lt "$end" ] || { fail "the game did not end after Exit Game"; return 1; }
      sleep 0.2
    done
    wait "$GAME_PID"; local st=$?; GAME_PID=""
    [ "$st" -eq 0 ] || { fail "the game ended with status $st: $(head -c 600 "$TMP/game.out")"; return 1; }
  }
  # What the window shows at each stage (640x480 coordinates): the menu
  # panel below the yellow title; the abandon question's grey box over the
  # board; the game-over picture (no black left where it stands); the
  # blue and grey high-score table; the smaller exit question with "Yes".
  local MENU=("160,195,479,384,$GREY,20000" "0,0,639,120,$YELLOW,300")
  local QUESTION=("0,0,550,470,$GREY,3000")
  local GAMEOVER=("191,205,447,272,000000,0,0")
  local TABLE=("0,0,639,35,$BLUE,20000" "25,110,614,434,$GREY,100000")
  local EXITQ=("160,195,479,384,$GREY,5000,20000" "160,195,479,384,$YELLOW,300")
  local U=$H/.local/share/zumpek

  # Run 1: New Game, steering, Esc, Yes, the game-over picture, a name.
  start || return
  wait_for title 20 "${MENU[@]}" || return
  keys Return
  sleep 1.5
  local d
  for d in Left Up Right Down Left Up Right Down; do keys "$d"; sleep 0.5; done
  keys Escape
  wait_for abandon 10 "${QUESTION[@]}" || return
  keys y
  wait_for gameover 10 "${GAMEOVER[@]}" || return
  sleep 1                                    # the picture takes a key after 500 ms
  keys space
  wait_for name-entry 10 "${TABLE[@]}" || return
  sleep 0.3
  DISPLAY=$D xdotool type --clearmodifiers --delay 150 "Installed"
  keys Return
  wait_for title-again 20 "${MENU[@]}" || return
  keys Up Return
  wait_for exit-question 10 "${EXITQ[@]}" || return
  keys y
  finish || return
  "$BUILD/bin/zumpek-scores" dump "$U/score.scr" 2>&1 | awk -F'\t' '$1 ~ / Installed$/ && $2 > 0 { hits++; value = $2 } END { print value; exit hits == 1 ? 0 : 1 }' >"$TMP/table.txt" ||
    { fail "no high score for 'Installed' in $U/score.scr: $(cat "$TMP/table.txt")"; return; }
  cp "$U/score.scr" "$TMP/xvfb-score.scr"

  # Run 2: the launcher again; View High Scores, then leave. The file stays.
  start || return
  wait_for title2 20 "${MENU[@]}" || return
  keys Down Down Return
  wait_for table 10 "${TABLE[@]}" || return
  # Ctrl+F5: a screenshot into the per-user directory, a 640x480 4-bit
  # indexed PNG; the hotkey is the window's, so the table stays up.
  keys ctrl+F5
  sleep 0.8
  wait_for table-after-shot 2 "${TABLE[@]}" || return
  local pngs=("$U"/screenshots/*.png)
  if [ "${#pngs[@]}" -ne 1 ] || [ ! -s "${pngs[0]}" ]; then
    fail "Ctrl+F5 saved no screenshot in $U/screenshots: $(ls -A "$U/screenshots" 2>&1)"
  else
    local ihdr
    ihdr=$(od -An -v -tx1 -j12 -N14 "${pngs[0]}" | tr -d ' \n')
    [ "$ihdr" = 4948445200000280000001e00403 ] ||
      fail "the screenshot $(basename "${pngs[0]}") is not a 640x480 4-bit indexed PNG (IHDR $ihdr)"
  fi
  keys space
  wait_for title3 20 "${MENU[@]}" || return
  keys Up Return
  wait_for exit-question2 10 "${EXITQ[@]}" || return
  keys y
  finish || return
  cmp -s "$U/score.scr" "$TMP/xvfb-score.scr" || { fail "the second start changed the high scores"; return; }
  [ -n "${ZUMPEK_INSTALL_SHOTS:-}" ] && cp "$SHOTS"/*.png "$U"/screenshots/*.png "$ZUMPEK_INSTALL_SHOTS"/
  ok "installed game played under Xvfb through its launcher: score $(cat "$TMP/table.txt") kept across a second start, Ctrl+F5 screenshot saved"
}
if [ "${ZUMPEK_INSTALL_XVFB:-1}" != 0 ]; then
  if [ -x "$P/bin/zumpek" ]; then play_xvfb; else fail "no game installed (build with ZUMPEK_SDL=ON)"; fi
fi

if [ "$fails" -ne 0 ]; then
  echo "install check: $fails failures"
  exit 1
fi
echo "install check passed"
