#!/usr/bin/env bash
# A long headless run holds no more memory than a short one: the soak bot and
# zumpek-headless (with and without --sound-log) over 20,000 and 200,000
# frames, each long run within 1.2 times the short run's max RSS. The
# README's figures come from the same script at 100,000 and 10,000,000.
# Arguments: BUILD_DIR SOURCE_DIR
set -uo pipefail
BUILD=${1:?build dir}
SRC=${2:?source dir}
exec bash "$SRC/bench/headless_rss.sh" "$BUILD" 20000 200000
