#!/usr/bin/env bash
# Every test passes alone, shuffled and repeated: runs every gtest binary of
# build/ (and of build-asan/ when it exists) with --gtest_shuffle and
# --gtest_repeat=2 under a couple of seeds. A test that leans on what an
# earlier one left behind, or leaves something behind, fails here.
# Argument: the source root (default .). SEEDS overrides the seeds.
set -uo pipefail
cd "${1:-.}"
ROOT=$(pwd)
SEEDS=${SEEDS:-"7 1234"}
JOBS=${JOBS:-$(nproc)}
fails=0
runs=0
later=()
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

run_one() {   # binary seed log
  local bin=$1 seed=$2 log=$3
  ( cd "$(dirname "$bin")/../tests" &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp:print_suppressions=0 \
    timeout 1200 "$bin" --gtest_shuffle --gtest_repeat=2 --gtest_random_seed="$seed" ) >"$log" 2>&1
}

for build in build build-asan; do
  [ -d "$build/bin" ] || continue
  for bin in "$build"/bin/test_*; do
    [ -x "$bin" ] || continue
    for seed in $SEEDS; do
      name="$build-$(basename "$bin")-$seed"
      # The SDL backend's tests take a window and the audio device and run on
      # the real clock: one at a time, after everything else, and with the
      # first seed of the first build only (they take minutes, and the
      # sanitizer build's ctest pass runs them too).
      case "$(basename "$bin")" in
        test_sdl*)
          [ "$build" = build ] && [ "$seed" = "${SEEDS%% *}" ] && later+=("$bin $seed $name")
          continue ;;
      esac
      # The sanitizer build is slow: one seed there is enough to catch a test
      # that frees or reads what an earlier one left behind.
      [ "$build" = build-asan ] && [ "$seed" != "${SEEDS%% *}" ] && continue
      while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n; done
      ( if run_one "$ROOT/$bin" "$seed" "$TMP/$name.log"; then echo ok > "$TMP/$name.rc"; else echo fail > "$TMP/$name.rc"; fi ) &
      runs=$((runs + 1))
    done
  done
done
wait
for item in "${later[@]}"; do
  read -r bin seed name <<<"$item"
  if run_one "$ROOT/$bin" "$seed" "$TMP/$name.log"; then echo ok > "$TMP/$name.rc"; else echo fail > "$TMP/$name.rc"; fi
  runs=$((runs + 1))
done
for rc in "$TMP"/*.rc; do
  [ -e "$rc" ] || continue
  name=$(basename "$rc" .rc)
  if [ "$(cat "$rc")" != ok ]; then
    echo "FAIL: $name (shuffled, repeated twice):"
    grep -E "FAILED|Failure|ERROR|free\(\)|Abort|Sanitizer" "$TMP/$name.log" | head -20
    fails=$((fails + 1))
  fi
done
echo "shuffle: $runs runs, $fails failed"
[ "$fails" -eq 0 ]
