#!/usr/bin/env bash
# Sets up a Debian machine and runs the whole test suite: the normal build
# with its tests, the same tests in an AddressSanitizer +
# UndefinedBehaviorSanitizer build and in a clang build, then the extra
# checks that exist (short fuzz runs, soak play, install checks, benchmarks).
#
# Every build runs its tests that run on virtual time in parallel. The tests
# labelled `realtime` (the SDL backend on the real clock, the scripts that
# play the real window under Xvfb) run one at a time, so that they never
# compete with each other, in tools/checks/load.sh: there, for the gcc and
# the sanitizer build, with stress-ng keeping every core busy, since they
# must hold on a busy machine as well as on an idle one.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc)}
START=$SECONDS

# section TITLE: a heading with the time since the start, so that a slow
# step shows in the log.
section() {
  local t=$((SECONDS - START))
  printf '== %s == (at %d:%02d)\n' "$1" $((t / 60)) $((t % 60))
}

bash tools/deps.sh test

# run_tests BUILD_DIR [ENV=VALUE...]: the tests of one build on virtual time.
run_tests() {
  local dir=$1; shift
  echo "-- tests on virtual time, $JOBS at once (the real-clock ones run in load.sh) --"
  env "$@" ctest --test-dir "$dir" --output-on-failure -j "$JOBS" -LE realtime
}

# The sanitizer build's programs and scripted tests carry these settings
# themselves (see CMakeLists.txt and tests/CMakeLists.txt); they are given
# here as well, as they always were.
SANITIZER_ENV=(
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp:print_suppressions=0
)

section "build (build/)"
# The tests and benchmarks are off in the play build; here they are built.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUMPEK_TESTS=ON -DZUMPEK_BENCH=ON
cmake --build build -j "$JOBS"
section "tests"
run_tests build

section "sanitizer build (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZUMPEK_SANITIZE=ON -DZUMPEK_TESTS=ON -DZUMPEK_BENCH=OFF
cmake --build build-asan -j "$JOBS"
section "tests under AddressSanitizer + UndefinedBehaviorSanitizer"
run_tests build-asan "${SANITIZER_ENV[@]}"

# The same sources and tests with the other compiler (no benchmarks: they
# only measure, and the gcc build runs them below).
section "clang build (build-clang/)"
CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUMPEK_TESTS=ON -DZUMPEK_BENCH=OFF
cmake --build build-clang -j "$JOBS"
section "tests of the clang build (on virtual time)"
run_tests build-clang

# Further checks, each a script of its own. The Debian package is built
# without its tests: they are the ones the three builds above have run.
export ZUMPEK_DEBIAN_NOCHECK=1
for extra in tools/checks/*.sh; do
  [ -e "$extra" ] || continue
  section "$(basename "$extra")"
  bash "$extra" "$ROOT"
done
t=$((SECONDS - START))
printf 'All tests passed in %d:%02d.\n' $((t / 60)) $((t % 60))
