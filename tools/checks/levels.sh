#!/usr/bin/env bash
# The shipped levels rise in difficulty: `zumpek-level rate` plays each of
# nivel1.bin .. nivel5.bin (200 games on fixed seeds, nine lives a game, the
# five side by side) and each level's share won must lie below the one
# before. The figures are the same on every run, so the order holds or fails
# for the level data and the code, never by chance.
#   usage: tools/checks/levels.sh [REPO_ROOT]   (LEVELS_BUILD overrides build/)
set -euo pipefail
ROOT=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
BUILD=${LEVELS_BUILD:-$ROOT/build}

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  echo "levels: no build in $BUILD (tools/test.sh makes it)" >&2
  exit 1
fi
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target zumpek-level data >/dev/null

OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
pids=()
for n in 1 2 3 4 5; do
  "$BUILD/bin/zumpek-level" rate "$BUILD/data/nivel$n.bin" >"$OUT/$n" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
cat "$OUT"/1 "$OUT"/2 "$OUT"/3 "$OUT"/4 "$OUT"/5
if [ "$status" -ne 0 ]; then
  echo "levels: FAILED (a level could not be rated)" >&2
  exit 1
fi

prev="" prev_n=""
for n in 1 2 3 4 5; do
  # "...: 200 games, 194 won: 97.0 % (..." -> 194 (games won; every level plays as many games)
  won=$(sed -n 's/.* games, \([0-9]*\) won: .*/\1/p' "$OUT/$n")
  if [ -z "$won" ]; then
    echo "levels: FAILED (no figures for nivel$n.bin)" >&2
    exit 1
  fi
  if [ -n "$prev" ] && [ "$won" -ge "$prev" ]; then
    echo "levels: FAILED: nivel$n.bin is won in $won games, not fewer than nivel$prev_n.bin's $prev" >&2
    exit 1
  fi
  prev=$won prev_n=$n
done
echo "levels: each level is won less often than the one before"
