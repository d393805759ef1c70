#!/usr/bin/env bash
# Installs the Debian packages needed to build, play and test zumpek, if any
# are missing. Uses sudo when not run as root.
set -euo pipefail

PACKAGES=(
  build-essential cmake g++ pkg-config
  libsdl2-dev libpng-dev zlib1g-dev
  libgtest-dev googletest libbenchmark-dev
  hershey-fonts-data console-setup-linux
  xvfb xdotool x11-utils x11-apps
  clang libclang-rt-14-dev
  desktop-file-utils appstream groff-base man-db bsdextrautils util-linux
  python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
