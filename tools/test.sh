#!/usr/bin/env bash
# Sets up a Debian machine and runs the whole test suite: the normal build
# with its tests, then the same tests in an AddressSanitizer +
# UndefinedBehaviorSanitizer build, then the extra checks that exist
# (short fuzz runs, soak play, install checks, benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc)}

bash tools/deps.sh

echo "== build (build/) =="
# The tests and benchmarks are off in the play build; here they are built.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUMPEK_TESTS=ON -DZUMPEK_BENCH=ON
cmake --build build -j "$JOBS"
echo "== tests =="
ctest --test-dir build --output-on-failure -j "$JOBS"

echo "== sanitizer build (build-asan/) =="
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZUMPEK_SANITIZE=ON -DZUMPEK_TESTS=ON -DZUMPEK_BENCH=OFF
cmake --build build-asan -j "$JOBS"
echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp:print_suppressions=0 \
  ctest --test-dir build-asan --output-on-failure -j "$JOBS"

# Further checks, each a script of its own.
for extra in tools/checks/*.sh; do
  [ -e "$extra" ] || continue
  echo "== $(basename "$extra") =="
  bash "$extra" "$ROOT"
done
echo "All tests passed."
