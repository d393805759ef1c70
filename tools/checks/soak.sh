#!/usr/bin/env bash
# Soak play: the bot plays the real levels for 100,000 frames in the
# sanitizer build (build-asan, made by tools/test.sh before this script runs)
# and fails on any broken rule of the world state, on any sanitizer report and
# when the game ends by itself.
#   usage: tools/checks/soak.sh [REPO_ROOT]   (SOAK_FRAMES overrides the count)
set -euo pipefail
ROOT=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
BUILD=$ROOT/build-asan
FRAMES=${SOAK_FRAMES:-100000}

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  echo "soak: no sanitizer build in $BUILD (tools/test.sh makes it)" >&2
  exit 1
fi
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target zumpek-bot data

LOG=$(mktemp)
trap 'rm -f "$LOG"' EXIT
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  timeout 600 "$BUILD/bin/zumpek-bot" --frames "$FRAMES" --quiet --data "$BUILD/data" >"$LOG" 2>&1 || status=$?
cat "$LOG"
if [ "$status" -ne 0 ]; then
  echo "soak: FAILED (exit status $status)" >&2
  exit 1
fi
grep -q "^zumpek-bot: $FRAMES frames" "$LOG" || { echo "soak: the bot did not play $FRAMES frames" >&2; exit 1; }
echo "soak: $FRAMES frames played, no rule broken"
