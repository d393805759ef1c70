#!/usr/bin/env bash
# The browser build and its tests: builds build-web/ with Debian's emscripten
# (no network), then plays it in headless Chromium against the headless
# backend's pictures and sound log (tests/web/browser_test.py).
#   usage: tools/checks/web.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-.}"
ROOT=$(pwd)
have() { command -v em++ >/dev/null && { command -v chromium >/dev/null || command -v chromium-browser >/dev/null; }; }
have || bash tools/deps.sh web
if ! have; then
  echo "web: em++ or chromium is missing (bash tools/deps.sh web installs them)"; exit 1
fi
python3 tests/web/hash_names_test.py
bash tools/web/build.sh "$ROOT/build-web"
run() {
  local extra=()
  # The designer's tests also build and check levels with zumpek-level.
  [ "$1" = editor_test ] && extra=("$ROOT/build-web/native/bin/zumpek-level" "$ROOT")
  python3 "tests/web/$1.py" "$ROOT/build-web" "$ROOT/build-web/native/bin/zumpek-headless" "$ROOT/build-web/native/data" \
    "${extra[@]}"
}
# Each file drives Chromiums of its own on ports of its own, so with cores to
# spare (nproc counts those this run may use) they run side by side, the
# memory test's minutes of play beside the rest. With fewer cores the page
# tests (whose memory test mostly waits for its minutes to pass) run beside
# the others, which run one after another.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
if [ "$(nproc)" -ge 4 ]; then
  streams="browser_test store_test input_test page_test editor_test"
else
  streams="page_test browser_test,store_test,input_test,editor_test"
fi
# A stream is a comma-separated list of test files run one after another.
for st in $streams; do
  ( for t in ${st//,/ }; do run "$t" || exit 1; done ) >"$logs/${st//,/+}.log" 2>&1 &
  echo $! >"$logs/${st//,/+}.pid"
done
bad=""
for st in $streams; do
  wait "$(cat "$logs/${st//,/+}.pid")" || bad="$bad ${st//,/ }"
  cat "$logs/${st//,/+}.log"
done
if [ -n "$bad" ]; then echo "web: failed:$bad"; exit 1; fi
echo "web: ok"
