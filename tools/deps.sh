#!/usr/bin/env bash
# Installs the Debian packages that are missing: with no argument only those
# needed to build and play zumpek (compiler, CMake, pkg-config, SDL2,
# libpng, zlib, inih and the font data the build turns into the game's
# fonts); with "test" also those of the tests, the checks and the Debian
# packaging (tools/test.sh asks for these); with "web" also those of the web
# build. Uses sudo when not run as root.
#   usage: tools/deps.sh [test | web]...
# Environment: ZUMPEK_APT_LOCK_WAIT (seconds, default 300),
# ZUMPEK_DEPS_DRY_RUN=1 lists the missing packages and installs nothing.
set -euo pipefail

# Building and playing.
PACKAGES=(
  build-essential cmake g++ pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libinih-dev
  hershey-fonts-data console-setup-linux
)
# The tests, the checks (fuzzing with clang, the install and man pages, the
# played window under Xvfb, the benchmarks) and the Debian packaging.
TEST_PACKAGES=(
  libgtest-dev googletest libbenchmark-dev
  xvfb xdotool x11-utils x11-apps
  clang libclang-rt-14-dev
  desktop-file-utils appstream groff-base man-db bsdextrautils util-linux
  python3 time stress-ng xfonts-base
  debhelper dpkg-dev devscripts fakeroot lintian
)
# The web build's packages; extend here.
WEB_PACKAGES=(
  emscripten chromium nodejs
)

for arg in "$@"; do
  case "$arg" in
    test) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
    web) PACKAGES+=("${WEB_PACKAGES[@]}") ;;
    *)
      echo "usage: tools/deps.sh [test | web]..." >&2
      exit 2
      ;;
  esac
done

# How long to wait for another apt or dpkg to let go of its lock.
LOCK_WAIT=${ZUMPEK_APT_LOCK_WAIT:-300}

# A package counts as present when it has an installed version and is not
# merely remembered by its config files (removed) or half gone; a package
# being unpacked or configured again by an upgrade still has a version.
present() {
  local line version status
  line=$(dpkg-query -W -f='${Version}\t${db:Status-Status}' "$1" 2>/dev/null) || return 1
  version=${line%%$'\t'*}
  status=${line#*$'\t'}
  [ -n "$version" ] || return 1
  case "$status" in
    not-installed | config-files) return 1 ;;
  esac
  return 0
}

missing=()
for p in "${PACKAGES[@]}"; do
  present "$p" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
# ZUMPEK_DEPS_DRY_RUN=1: only say what is missing.
if [ "${ZUMPEK_DEPS_DRY_RUN:-0}" = 1 ]; then
  echo "Missing: ${missing[*]}"
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
APT=(apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT")
apt_run() {
  local log status
  log=$(mktemp)
  set +e
  "${SUDO[@]}" "${APT[@]}" "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ] && grep -qiE 'could not get lock|unable to acquire the dpkg frontend lock' "$log"; then
    echo "tools/deps.sh: another package manager still held its lock after ${LOCK_WAIT}s;" \
      "wait for it to finish (or set ZUMPEK_APT_LOCK_WAIT) and run this again" >&2
  fi
  rm -f "$log"
  return "$status"
}
apt_run update -qq
apt_run install -y -qq --no-install-recommends "${missing[@]}"
