#!/usr/bin/env bash
# The play set-up on a clean Debian: a minimal Debian 12 root made with
# mmdebstrap from Debian's packages, the tree copied in, then
#   1. tools/deps.sh: how many packages it installs and how long it takes,
#      and that none of the tests' or packaging's come along;
#   2. the README's play build in that root, and the game started from it
#      under Xvfb (installed for this check only, after the count);
#   3. tools/deps.sh test on top: its count and time.
# Prints the figures. Needs root, mmdebstrap and the network to Debian's
# mirror; takes several minutes, so it is not part of tools/test.sh.
#   tools/clean_root.sh [REPOSITORY_ROOT]     (ZUMPEK_CLEAN_ROOT_KEEP=DIR keeps the root)
set -uo pipefail
ROOT=${1:-$(cd "$(dirname "$0")/.." && pwd)}
JOBS=${JOBS:-4}
[ "$(id -u)" -eq 0 ] || { echo "clean root: run as root (mmdebstrap and chroot)"; exit 1; }
command -v mmdebstrap >/dev/null || { echo "clean root: needs mmdebstrap (apt-get install mmdebstrap)"; exit 1; }
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
R=${ZUMPEK_CLEAN_ROOT_KEEP:-$(mktemp -d)}
cleanup() {
  for m in dev/pts dev sys proc; do mountpoint -q "$R/$m" 2>/dev/null && umount "$R/$m"; done
  # Never remove through a mount that is still there (it would be the host's).
  if grep -qF " $R/" /proc/mounts; then
    echo "clean root: mounts are left under $R; not removing it" >&2
  elif [ -z "${ZUMPEK_CLEAN_ROOT_KEEP:-}" ]; then
    rm -rf --one-file-system "$R"
  fi
}
trap cleanup EXIT

start=$(date +%s)
if ! mmdebstrap --variant=minbase --include=ca-certificates bookworm "$R" \
    "deb http://deb.debian.org/debian bookworm main" \
    "deb http://deb.debian.org/debian bookworm-updates main" \
    "deb http://deb.debian.org/debian-security bookworm-security main" >"$R.mmdebstrap.log" 2>&1; then
  tail -20 "$R.mmdebstrap.log"; echo "FAIL: mmdebstrap"; exit 1
fi
rm -f "$R.mmdebstrap.log"
echo "clean root made in $(($(date +%s) - start)) s: $(chroot "$R" dpkg-query -W | wc -l) packages"
mount -t proc proc "$R/proc" && mount -t sysfs sys "$R/sys" && mount --bind /dev "$R/dev" &&
  mount -t devpts devpts "$R/dev/pts" -o newinstance,ptmxmode=0666 ||
  { echo "FAIL: cannot mount /proc, /sys, /dev in the root"; exit 1; }
cp /etc/resolv.conf "$R/etc/resolv.conf" 2>/dev/null
mkdir -p "$R/src"
(cd "$ROOT" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$R/src")
in_root() { chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 bash -c "$1"; }

# 1. The play set.
before=$(in_root 'dpkg-query -W | wc -l')
t0=$(date +%s)
in_root 'cd /src && bash tools/deps.sh' >"$R/deps.log" 2>&1 || { tail -20 "$R/deps.log"; fail "tools/deps.sh"; }
play_secs=$(($(date +%s) - t0))
after=$(in_root 'dpkg-query -W | wc -l')
echo "tools/deps.sh: $((after - before)) packages in ${play_secs} s"
for p in libgtest-dev googletest libbenchmark-dev clang lintian devscripts debhelper xvfb xdotool; do
  in_root "dpkg-query -W -f='\${db:Status-Status}' $p 2>/dev/null | grep -qx installed" && fail "the play set installed $p"
done

# 2. The play command's build, and the game started under Xvfb.
t0=$(date +%s)
in_root "cd /src && cmake -S . -B build >/dev/null && cmake --build build -j$JOBS >/dev/null" >"$R/build.log" 2>&1 ||
  { tail -20 "$R/build.log"; fail "the play build"; }
echo "the play build: $(($(date +%s) - t0)) s, $(du -sm "$R/src/build" | cut -f1) MB"
in_root 'apt-get install -y -qq --no-install-recommends xvfb >/dev/null 2>&1' || fail "cannot install xvfb for the check"
out=$(in_root 'cd /src/build/data && { Xvfb :187 -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 & xpid=$!; } &&
  sleep 2 && { DISPLAY=:187 ZUMPEK_NO_ERROR_BOX=1 SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=/tmp/cfg ../bin/zumpek >/tmp/game.out 2>&1 & pid=$!; } &&
  sleep 4; if kill -0 $pid 2>/dev/null; then echo running; kill $pid; else echo "ended: $(cat /tmp/game.out)"; fi;
  kill $xpid 2>/dev/null; wait 2>/dev/null; true')
[ "$out" = running ] && echo "the game runs in the clean root" || fail "the game did not stay up: $out"
in_root 'apt-get purge -y -qq xvfb >/dev/null 2>&1; apt-get autoremove -y -qq >/dev/null 2>&1'

# 3. The test set on top.
before=$(in_root 'dpkg-query -W | wc -l')
t0=$(date +%s)
in_root 'cd /src && bash tools/deps.sh test' >"$R/deps-test.log" 2>&1 || { tail -20 "$R/deps-test.log"; fail "tools/deps.sh test"; }
after=$(in_root 'dpkg-query -W | wc -l')
echo "tools/deps.sh test (after the play set): $((after - before)) more packages in $(($(date +%s) - t0)) s"

[ "$fails" -eq 0 ] || { echo "clean root: $fails failures"; exit 1; }
echo "clean root: the light set-up builds and plays"
