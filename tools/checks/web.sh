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
python3 tests/web/browser_test.py "$ROOT/build-web" "$ROOT/build-web/native/bin/zumpek-headless" \
  "$ROOT/build-web/native/data"
python3 tests/web/store_test.py "$ROOT/build-web" "$ROOT/build-web/native/bin/zumpek-headless" "$ROOT/build-web/native/data"
python3 tests/web/input_test.py "$ROOT/build-web" "$ROOT/build-web/native/bin/zumpek-headless" "$ROOT/build-web/native/data"
python3 tests/web/page_test.py "$ROOT/build-web" "$ROOT/build-web/native/bin/zumpek-headless" "$ROOT/build-web/native/data"
python3 tests/web/editor_test.py "$ROOT/build-web" "$ROOT/build-web/native/bin/zumpek-headless" "$ROOT/build-web/native/data" "$ROOT/build-web/native/bin/zumpek-level" "$ROOT"
echo "web: ok"
