#!/usr/bin/env bash
# Builds the loader fuzzers with clang in their own build directory and runs
# each for a bounded time.
#   fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]   (default 60 s, all four)
# Environment: ZP_FUZZ_BUILD (build directory, default build-fuzz in the
# source tree), JOBS (parallel build jobs, default 2).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
secs=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(level image sprites scores)
build=${ZP_FUZZ_BUILD:-$src/build-fuzz}

# The build runs tools (the font converter) built with the sanitizers.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
mkdir -p "$build"
cmake -S "$src" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DZUMPEK_FUZZ=ON -DZUMPEK_SANITIZE=ON -DZUMPEK_SDL=OFF -DZUMPEK_TESTS=OFF \
      -DZUMPEK_BENCH=OFF >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"${JOBS:-2}" --target $(printf 'fuzz_%s ' "${targets[@]}")

# Leaks count as findings while fuzzing.
export ASAN_OPTIONS=detect_leaks=1
status=0
for t in "${targets[@]}"; do
  corpus=$build/fuzz-corpus/$t
  artifacts=$build/fuzz-artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  echo "== fuzz_$t for ${secs}s"
  if ! "$build/bin/fuzz_$t" -max_total_time="$secs" -max_len=12000 -timeout=10 \
        -artifact_prefix="$artifacts/" -print_final_stats=1 \
        "$corpus" "$here/corpus/$t" 2>"$build/fuzz_$t.log"; then
    echo "fuzz_$t found a problem; see $build/fuzz_$t.log and $artifacts/"
    status=1
  fi
  grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::new_units_added)' "$build/fuzz_$t.log" || true
done
exit $status
