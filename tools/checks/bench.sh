#!/usr/bin/env bash
# Performance figures of the real game under Xvfb (bench/game_load.sh) from
# the normal build (build/, made by tools/test.sh before this script runs),
# BENCH_SECONDS (default 10) per figure. Prints the figures and never fails
# on a slow machine: only a program that could not run or ended badly (a
# crash, a bad exit status) fails the check.
#   usage: tools/checks/bench.sh [REPO_ROOT]
set -uo pipefail
ROOT=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
BUILD=$ROOT/build
SECS=${BENCH_SECONDS:-10}

if [ ! -x "$BUILD/bin/zumpek" ]; then
  echo "bench: no $BUILD/bin/zumpek (the SDL build is off); nothing to measure"
  exit 0
fi
if ! cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target zumpek sdl_bare sdl_busy data > /dev/null; then
  echo "bench: FAILED to build the measured programs" >&2
  exit 1
fi
status=0
bash "$ROOT/bench/game_load.sh" "$BUILD" "$SECS" || status=$?
case $status in
  0) echo "bench: figures above (targets are for an idle machine; a busy one only shows larger numbers)" ;;
  2) echo "bench: skipped (a tool or program is missing, see above)" ;;
  *) echo "bench: FAILED: a measured program did not run or end normally" >&2; exit 1 ;;
esac
exit 0
