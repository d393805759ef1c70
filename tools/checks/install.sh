#!/usr/bin/env bash
# Installs the normal build tree into a fresh DESTDIR and checks what a
# player or a distribution gets: the exact set of installed files, the
# desktop entry and AppStream metainfo (validated, and agreeing with each
# other and with the launcher and icons), the man pages, and the launcher:
# where it puts the per-user directory, the arguments it passes on, an
# upgrade and a read-only installation; the installed game's command line
# and its first start. Last, the installed game is started through its
# launcher under a virtual X server and played with xdotool: a high score
# lands in the per-user directory, which holds nothing but the player's
# files, and survives a second start.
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
    share/man/man6/zumpek.6 \
    share/man/man1/zumpek-headless.1 share/man/man1/zumpek-level.1 share/man/man1/zumpek-image.1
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
[ "$(key StartupWMClass)" = org.zumpek.Zumpek ] || fail "desktop entry: StartupWMClass is '$(key StartupWMClass)'"
# No address we do not have: no placeholder host, and every URL one of ours.
grep -qi 'example\.\(org\|com\|net\)' "$META" && fail "metainfo has placeholder addresses"
for shot in $(sed -n 's:.*<image type="source"[^>]*>https\?\://[^/]*/\(.*\)</image>.*:\1:p' "$META"); do
  [ -f "$ROOT/$shot" ] || fail "metainfo screenshot $shot is not in the repository"
done
meta_id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$META")
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$META")
[ "$meta_id" = org.zumpek.Zumpek ] || fail "metainfo id is '$meta_id'"
[ "$(basename "$META" .metainfo.xml)" = "$meta_id" ] || fail "metainfo file name does not match its id '$meta_id'"
[ "$launchable" = "$(basename "$DESKTOP")" ] || fail "metainfo launchable '$launchable' is not the desktop file $(basename "$DESKTOP")"
[ "$launchable" = "$meta_id.desktop" ] || fail "metainfo launchable '$launchable' does not match its id"
tr -d ' \n' <"$META" | grep -q '<supports>[^/]*<control>keyboard</control>' ||
  fail "metainfo does not declare keyboard control under <supports>"
tr -d ' \n' <"$META" | grep -q '<supports><control>[a-z]*</control><control>gamepad</control>\|<supports><control>gamepad</control>' ||
  fail "metainfo does not declare the gamepad under <supports>"
tr -d ' \n' <"$META" | grep -q '<recommends>' && fail "metainfo recommends a control (the gamepad is supported, not needed)"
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

# --- Man pages ----------------------------------------------------------------
for MAN in "$P"/share/man/man6/zumpek.6 "$P"/share/man/man1/zumpek-*.1; do
  warn=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$MAN" 2>&1)
  [ -z "$warn" ] || fail "groff warns about $(basename "$MAN"): $warn"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$MAN" 2>"$TMP/man.err" | col -b >"$TMP/man.txt"
  [ -s "$TMP/man.err" ] && fail "man -l $(basename "$MAN"): $(cat "$TMP/man.err")"
  grep -q '^SYNOPSIS' "$TMP/man.txt" || fail "$(basename "$MAN") has no SYNOPSIS"
done
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$P/share/man/man6/zumpek.6" 2>/dev/null | col -b)
for want in NAME SYNOPSIS OPTIONS CONFIGURATION KEYS FILES score.scr "XDG_DATA_HOME" ".local/share/zumpek" \
  --fullscreen --window --scale --fill --nosound --data --record --replay --help --version \
  zumpek.ini XDG_CONFIG_HOME focus_loss minimised Space Esc; do
  grep -qF -- "$want" <<<"$text" || fail "the rendered man page lacks '$want'"
done
ok "man pages render"

# --- The launcher, with a stand-in game ---------------------------------------
# A copy of the installed tree whose game records what the launcher gave
# it (its directory, its arguments, ZUMPEK_USER_DIR) and ends with status 3.
T=$TMP/tree
cp -a "$P" "$T"
rm "$T/libexec/zumpek/zumpek"
cat >"$T/libexec/zumpek/zumpek" <<WRAP
#!/bin/sh
{ pwd; echo "user=\${ZUMPEK_USER_DIR-(unset)}"; for a in "\$@"; do echo "arg=\$a"; done; } >"$TMP/run/game-run"
exit 3
WRAP
chmod 755 "$T/libexec/zumpek/zumpek"
DATA=$T/share/zumpek/data
LAUNCH_STATUS=0
mkdir -p "$TMP/cwd" "$TMP/run"
chmod 777 "$TMP/run"   # the stand-in also runs as an ordinary user

# launch [ENV...] [-- ARGS...]: runs the copy's launcher with exactly this
# environment (plus PATH) and these arguments; status in LAUNCH_STATUS,
# output in $TMP/launch.out.
launch() {
  local envs=() args=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  args=("$@")
  rm -f "$TMP/run/game-run"
  # From a scratch directory: a relative XDG_DATA_HOME wrongly taken must not
  # land in the caller's directory.
  (cd "$TMP/cwd" && env -i PATH="$PATH" "${envs[@]}" "$T/bin/zumpek" "${args[@]}") >"$TMP/launch.out" 2>&1 </dev/null
  LAUNCH_STATUS=$?
}
# expect_run USERDIR ARGS...: what the stand-in game was given.
expect_run() {
  local user=$1 a; shift
  { echo "$TMP/cwd"; echo "user=$user"; echo "arg=--data"; echo "arg=$DATA"; for a in "$@"; do echo "arg=$a"; done; } \
    >"$TMP/run/game-run.want"
  diff -u "$TMP/run/game-run.want" "$TMP/run/game-run" >"$TMP/run/game-run.diff" 2>&1
}
listing() { (cd "$1" 2>/dev/null && find . | sort && find . -type f -exec md5sum {} + | sort); }

# The player's directory, by the environment, and the arguments passed on.
#   case name | XDG_DATA_HOME (unset, or a value) | directory expected, under the case's scratch dir
while IFS='|' read -r name xdg expect; do
  C=$TMP/case-$name
  mkdir -p "$C/home"
  envs=(HOME="$C/home")
  [ "$xdg" = "-" ] || envs+=(XDG_DATA_HOME="${xdg//@/$C}")
  launch "${envs[@]}" -- --fill "two words" --scale=2
  if [ "$LAUNCH_STATUS" -ne 3 ]; then
    fail "launcher ($name): status $LAUNCH_STATUS: $(head -c 600 "$TMP/launch.out")"
    continue
  fi
  expect_run "$C/$expect" --fill "two words" --scale=2 ||
    fail "launcher ($name): the game was not started as expected: $(cat "$TMP/run/game-run.diff")"
  made=$(cd "$C" && find . -mindepth 1 ! -path ./home ! -path ./home/.local ! -path ./home/.local/share | head -5)
  [ -z "$made" ] || fail "launcher ($name): the launcher itself made or copied files: $made"
  ok "launcher ($name): the game gets the installed data and $C/$expect"
done <<'CASES'
xdg-set|@/xdg|xdg/zumpek
xdg-unset|-|home/.local/share/zumpek
xdg-empty||home/.local/share/zumpek
xdg-relative|relative/xdg|home/.local/share/zumpek
CASES

# With neither variable there is nowhere to go: a message, and no game.
launch
if [ "$LAUNCH_STATUS" -ne 1 ] || [ -e "$TMP/run/game-run" ] || ! grep -q 'HOME' "$TMP/launch.out"; then
  fail "launcher without HOME and XDG_DATA_HOME: status $LAUNCH_STATUS, $(head -c 300 "$TMP/launch.out")"
fi

# An upgrade: a changed level, a new picture, a removed picture. The
# player's directory (scores, an override of their own, a screenshot) is
# left exactly as it was, and the game still reads the installed data,
# which now is the upgraded one: nothing stale can stay behind.
C=$TMP/case-upgrade
U=$C/xdg/zumpek
E=(HOME="$C/home" XDG_DATA_HOME="$C/xdg")
mkdir -p "$U/screenshots" "$C/home"
: >"$U/.data-in-place"
printf 'scores' >"$U/score.scr"
cp "$DATA/wall2.cim" "$U/wall1.cim"
printf 'png' >"$U/screenshots/zumpek-1.png"
chmod 444 "$U/wall1.cim"
before=$(listing "$U")
cp "$DATA/nivel2.bin" "$DATA/nivel1.bin"
cp "$DATA/wall1.cim" "$DATA/wall9.cim"
rm "$DATA/wall5.cim"
launch "${E[@]}"
[ "$LAUNCH_STATUS" -eq 3 ] || fail "launcher after an upgrade: status $LAUNCH_STATUS: $(head -c 600 "$TMP/launch.out")"
expect_run "$U" || fail "launcher after an upgrade: $(cat "$TMP/run/game-run.diff")"
[ "$(listing "$U")" = "$before" ] || fail "launcher after an upgrade: the player's directory changed"
ok "launcher after an upgrade: the player's files untouched, the data read in place"

# A player's directory from an earlier version, which ran the game in a
# copy of the data: once, copies equal to the installed files go, the
# scores stay, and a file that is no earlier version's copy (here a picture
# under another name) is the player's and stays. (An earlier version's
# copy that differs moves to old-data/: tests/scripts/launcher_migration.sh.)
C=$TMP/case-earlier
U=$C/home/.local/share/zumpek
mkdir -p "$U"
printf 'scores' >"$U/score.scr"
cp "$DATA/nivel2.bin" "$U/nivel2.bin"
cp "$DATA/wall2.cim" "$U/wall3.cim"
chmod 444 "$U/wall3.cim"
launch HOME="$C/home"
[ "$LAUNCH_STATUS" -eq 3 ] || fail "launcher on an earlier version's directory: status $LAUNCH_STATUS: $(cat "$TMP/launch.out")"
(cd "$U" && find . -type f | sort) >"$TMP/earlier.txt"
printf '%s\n' ./.data-in-place ./score.scr ./wall3.cim >"$TMP/earlier.want"
diff -u "$TMP/earlier.want" "$TMP/earlier.txt" >"$TMP/earlier.diff" || fail "launcher on an earlier version's directory: $(cat "$TMP/earlier.diff")"
cmp -s "$U/wall3.cim" "$DATA/wall2.cim" || fail "launcher: the player's picture changed"
[ "$(cat "$U/score.scr")" = scores ] || fail "launcher: the scores of an earlier version changed"
[ ! -s "$TMP/launch.out" ] || fail "launcher: words about nothing moved: $(cat "$TMP/launch.out")"
cp "$DATA/nivel2.bin" "$U/nivel2.bin"
launch HOME="$C/home"
[ -f "$U/nivel2.bin" ] && [ ! -s "$TMP/launch.out" ] || fail "launcher: a player's own file was moved after the first start"
ok "launcher on an earlier version's directory: stale copies out of the way once, scores kept"

# A read-only installation, started by an ordinary user (root could write
# anywhere), with the tree reached through a symbolic link to the launcher.
R=$TMP/case-readonly
mkdir -p "$R/home" "$R/links"
ln -s "$T/bin/zumpek" "$R/links/zumpek"
chown -R nobody "$R/home"
chmod -R a-w "$T"
chmod 755 "$TMP"
chmod 777 "$TMP/cwd"
rm -f "$TMP/run/game-run"
(cd "$TMP/cwd" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -i PATH="$PATH" HOME="$R/home" "$R/links/zumpek" --nosound) >"$TMP/launch.out" 2>&1 </dev/null
st=$?
chmod -R u+w "$T"
if [ "$st" -ne 3 ]; then
  fail "launcher on a read-only install: status $st: $(head -c 600 "$TMP/launch.out")"
elif ! expect_run "$R/home/.local/share/zumpek" --nosound; then
  fail "launcher on a read-only install: $(cat "$TMP/run/game-run.diff")"
else
  ok "launcher on a read-only install, through a symbolic link, as an ordinary user"
fi

# --- The installed game's command line, without a window ----------------------
# --help, --version and mistakes end before anything is made; a real start
# (on SDL's dummy drivers) makes the player's directory and the config file
# with its defaults, and copies nothing.
G=$TMP/case-game
mkdir -p "$G/home"
GE=(env -i PATH="$PATH" HOME="$G/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
#   arguments | status | stream that must hold the text | text
while IFS='|' read -r args want_st stream want; do
  read -ra argv <<<"$args"
  "${GE[@]}" "$P/bin/zumpek" "${argv[@]}" >"$TMP/g.out" 2>"$TMP/g.err" </dev/null
  st=$?
  [ "$st" -eq "$want_st" ] || fail "zumpek $args: status $st, not $want_st"
  grep -qF -- "$want" "$TMP/g.$stream" || fail "zumpek $args: no '$want' on std$stream: $(head -c 300 "$TMP/g.$stream")"
  [ -z "$(ls -A "$G/home")" ] || fail "zumpek $args: made $(cd "$G/home" && find . -mindepth 1 | head -3)"
done <<'ARGS'
--help|0|out|--scale N
--version|0|out|zumpek 1.0
--bogus|2|err|zumpek: unknown option '--bogus'
--scale 40|2|err|--scale takes a whole number
stray|2|err|usage: zumpek
ARGS
"${GE[@]}" "$P/bin/zumpek" --nosound >"$TMP/g.out" 2>"$TMP/g.err" </dev/null &
GAME_PID=$!
for _ in $(seq 100); do
  [ -s "$G/home/.config/zumpek/zumpek.ini" ] && [ -d "$G/home/.local/share/zumpek" ] && break
  kill -0 "$GAME_PID" 2>/dev/null || break
  sleep 0.1
done
sleep 0.5
kill "$GAME_PID" 2>/dev/null; wait "$GAME_PID" 2>/dev/null; GAME_PID=""
if ! grep -q '^;fullscreen = false$' "$G/home/.config/zumpek/zumpek.ini" 2>/dev/null; then
  fail "the first start wrote no config file with its defaults: $(head -c 300 "$TMP/g.err")"
fi
made=$(cd "$G/home/.local/share/zumpek" 2>/dev/null && find . -mindepth 1 |
  grep -vx -e './score.scr' -e ./.data-in-place -e ./replays -e './replays/[^/]*\.zrp')
[ -d "$G/home/.local/share/zumpek" ] || fail "the first start made no player's directory"
[ -z "$made" ] || fail "the first start put more than the score file and its replays into the player's directory: $made"
[ -e "$G/home/.local/share/zumpek/.data-in-place" ] || fail "the game did not mark the player's directory it made"
ok "installed game: --help, --version and mistakes start nothing; a first start writes the config file"

# --- The installed game through its launcher, played under Xvfb ----------------
play_xvfb() {
  local tool
  for tool in Xvfb xdotool xwd python3; do
    command -v "$tool" >/dev/null 2>&1 || { fail "the played run needs $tool"; return; }
  done
  local XWD2PNG=$ROOT/tools/xshot/xwd2png.py SHOTS=$TMP/shots H=$TMP/xhome WIN=""
  mkdir -p "$SHOTS" "$H"
  # shellcheck source=../xshot/xvfb.sh
  . "$ROOT/tools/xshot/xvfb.sh"
  xvfb_start 800x600 "$TMP/xvfb.log" || { fail "could not start Xvfb: $XVFB_ERROR"; return; }
  local D=$DISPLAY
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
  # The data was read where it is installed: the player's directory holds
  # only what the game wrote.
  local extra
  extra=$(cd "$U" && find . -mindepth 1 | grep -vx -e ./score.scr -e ./.data-in-place -e ./screenshots \
    -e './screenshots/[^/]*\.png' -e ./replays -e './replays/[^/]*\.zrp')
  [ -z "$extra" ] || { fail "the player's directory holds more than scores, screenshots and replays: $extra"; return; }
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
