#!/usr/bin/env bash
# Builds the fuzzers with clang in their own build directory and runs each
# for a bounded time.
#   fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
# Targets: level image sprites scores replay replay_plain (the file loaders;
# replay mends the check values that replay_plain's mutations break) and game
# (the whole game under a random key stream); default 60 s each, all seven.
# Environment: ZP_FUZZ_BUILD (build directory, default build-fuzz in the
# source tree), JOBS (parallel build jobs, default 2), PARALLEL=1 (run the
# targets at the same time, one core each, instead of one after another).
# Every target runs under AddressSanitizer and UndefinedBehaviorSanitizer;
# a crash, a sanitizer report, a leak or an input that takes more than 10 s
# fails the run, and the input is kept in $ZP_FUZZ_BUILD/fuzz-artifacts/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
secs=${1:-60}
case $secs in
  ''|*[!0-9]*|0) echo "fuzz/run.sh: seconds per target must be a whole number above 0, not '$secs'"; exit 2 ;;
esac
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(level image sprites scores replay replay_plain game)
build=${ZP_FUZZ_BUILD:-$src/build-fuzz}

command -v clang++ >/dev/null || { echo "fuzz/run.sh: clang++ is needed (apt-get install clang)"; exit 1; }

# The build runs tools (the font converter, the data builders) built with
# the sanitizers.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
mkdir -p "$build"
cmake -S "$src" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DZUMPEK_FUZZ=ON -DZUMPEK_SANITIZE=ON -DZUMPEK_SDL=OFF -DZUMPEK_TESTS=OFF \
      -DZUMPEK_BENCH=OFF >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"${JOBS:-2}" --target data $(printf 'fuzz_%s ' "${targets[@]}")

# Seeds: the files in fuzz/corpus/<target>/ and the real data files the
# build made, copied into the working corpus of each target.
seed_from_data() {
  local corpus=$1 pattern=$2 f
  for f in "$build"/data/$pattern; do
    [ -f "$f" ] && cp -n "$f" "$corpus/data_$(basename "$f")"
  done
  return 0
}

# Leaks count as findings while fuzzing.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One target: its corpus, its log, its figures. Returns 1 on a finding.
run_target() {
  local t=$1 corpus=$build/fuzz-corpus/$1 artifacts=$build/fuzz-artifacts/$1 max_len=12000
  local seeds=$here/corpus/${1%_plain}
  local extra=()
  mkdir -p "$corpus" "$artifacts"
  case $t in
    level)   seed_from_data "$corpus" 'nivel*.bin' ;;
    image)   seed_from_data "$corpus" '*.cim' ;;
    sprites) seed_from_data "$corpus" '*.c8' ;;
    replay|replay_plain) cp -n "$src"/tests/replays/*.zrp "$corpus/" ;;
    # The backend's line for each run that ends at the tick limit or after
    # the key stream goes to a closed standard error; libFuzzer and the
    # sanitizers report on their own copy of it.
    game)    extra=(-close_fd_mask=2); max_len=4096 ;;
  esac
  local result=0
  if ! "$build/bin/fuzz_$t" -max_total_time="$secs" -max_len=$max_len -timeout=10 \
        -artifact_prefix="$artifacts/" -print_final_stats=1 "${extra[@]}" \
        "$corpus" "$seeds" 2>"$build/fuzz_$t.log"; then
    result=1
  fi
  {
    echo "== fuzz_$t for ${secs}s"
    if [ $result -ne 0 ]; then
      echo "fuzz_$t found a problem; see $build/fuzz_$t.log and $artifacts/"
      grep -E 'ERROR|SUMMARY|invariant|fuzz_game:|Test unit written' "$build/fuzz_$t.log" | head -20 || true
    fi
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' \
         "$build/fuzz_$t.log" || true
  }
  return $result
}

# PARALLEL=1 runs the targets side by side, one process (one core) each,
# and prints their figures in the order given once all have ended.
status=0
if [ "${PARALLEL:-0}" = 1 ]; then
  pids=()
  for t in "${targets[@]}"; do
    run_target "$t" >"$build/fuzz_$t.summary" &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
    cat "$build/fuzz_${targets[$i]}.summary"
  done
else
  for t in "${targets[@]}"; do
    run_target "$t" || status=1
  done
fi
exit $status
