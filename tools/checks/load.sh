#!/usr/bin/env bash
# The real-clock tests on a busy machine: runs the `realtime` pass
# (ctest -j1 -L realtime) of the gcc build (build/) and of the sanitizer
# build (build-asan/) while stress-ng keeps every core this run may use
# busy (one CPU hog per core of its affinity, as nproc counts them). Those
# tests must check only what holds however late a wait ends; one that
# leans on a fast or idle machine fails here.
#   usage: tools/checks/load.sh [REPO_ROOT]
# Environment: LOAD_BUILDS (default "build build-asan"), LOAD_CPUS (hogs,
# default nproc).
set -uo pipefail
ROOT=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$ROOT" || exit 1
BUILDS=${LOAD_BUILDS:-"build build-asan"}
CPUS=${LOAD_CPUS:-$(nproc)}

command -v stress-ng >/dev/null 2>&1 || { echo "load: needs stress-ng (tools/deps.sh installs it)" >&2; exit 1; }
for b in $BUILDS; do
  [ -f "$b/CTestTestfile.cmake" ] || { echo "load: no test build in $b (tools/test.sh makes it)" >&2; exit 1; }
done

STRESS_PID="" CTEST_PID=""
stop_stress() {
  if [ -n "$CTEST_PID" ]; then
    kill -TERM -- "-$CTEST_PID" 2>/dev/null   # ctest and the test it runs
    wait "$CTEST_PID" 2>/dev/null
    CTEST_PID=""
  fi
  if [ -n "$STRESS_PID" ]; then
    kill -TERM "$STRESS_PID" 2>/dev/null
    wait "$STRESS_PID" 2>/dev/null
    STRESS_PID=""
  fi
}
trap stop_stress EXIT
trap 'echo "load: stopped" >&2; exit 1' INT TERM HUP

# The hogs run where this script may run (stress-ng keeps the affinity it
# was started with), at the tests' own priority, and end by themselves
# after an hour should this script be killed without its trap.
stress-ng --cpu "$CPUS" --cpu-method matrixprod --timeout 3600 --quiet &
STRESS_PID=$!
sleep 1
kill -0 "$STRESS_PID" 2>/dev/null || { echo "load: stress-ng did not start" >&2; exit 1; }

fails=0
for b in $BUILDS; do
  echo "-- $b: the real-clock tests, $CPUS CPU hogs beside them --"
  start=$SECONDS
  # In the background and in a process group of its own, so that a signal
  # to this script stops it and the test it runs at once (a trap waits for
  # the command in the foreground, and ctest leaves its test running).
  setsid ctest --test-dir "$b" --output-on-failure -j 1 -L realtime &
  CTEST_PID=$!
  wait "$CTEST_PID"
  rc=$?
  CTEST_PID=""
  if [ "$rc" -eq 0 ]; then
    echo "load: $b passed in $((SECONDS - start)) s"
  else
    echo "load: $b FAILED (after $((SECONDS - start)) s)"
    fails=$((fails + 1))
  fi
done
stop_stress
[ "$fails" -eq 0 ]
