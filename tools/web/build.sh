#!/usr/bin/env bash
# Builds zumpek for the browser into build-web/: index.html beside its .js,
# .wasm and .data (the data directory), a service worker (sw.js) and a web
# app manifest, loadable from any static web server. Every file but those
# three carries a hash of its contents in its name (build-web/stage/ keeps
# them as linked).
# Two CMake builds of this tree: the native one first (the `web-native`
# preset, in build-web/native: the font converter and the data builders,
# and zumpek-headless for the browser tests), then the browser one (the
# `web` preset, in build-web/wasm: the game and the browser backend through
# em++, linked into build-web/wasm/stage). Needs no network.
#   usage: tools/web/build.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
OUT=$(mkdir -p "${1:-build-web}" && cd "${1:-build-web}" && pwd)
NATIVE=$OUT/native
WASM=$OUT/wasm
JOBS=${JOBS:-$(nproc)}

for tool in cmake em++; do
  command -v $tool >/dev/null || { echo "web build: $tool is missing (bash tools/deps.sh web installs it)" >&2; exit 1; }
done
# Debian's emscripten finds its JavaScript modules (acorn and the rest) there;
# a Node from elsewhere does not look there by itself.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
echo "== native tools and data ($NATIVE) =="
cmake --preset web-native -B "$NATIVE" >/dev/null
cmake --build "$NATIVE" -j "$JOBS" --target data zumpek-headless zumpek-icon icons >/dev/null

echo "== the page, through em++ ($WASM) =="
cmake --preset web -B "$WASM" -DZUMPEK_NATIVE_DIR="$NATIVE" >/dev/null
cmake --build "$WASM" -j "$JOBS" >"$WASM/build.log" 2>&1 || { cat "$WASM/build.log" >&2; exit 1; }
grep -iE 'warning' "$WASM/build.log" >&2 || true
rm -rf "$OUT/obj"   # where this script compiled before CMake did
# The page as linked, in a staging directory; the names it is served under
# come after, from the contents (below).
STAGE=$OUT/stage
rm -rf "$STAGE"
mkdir -p "$STAGE"
cp "$WASM"/stage/index.{html,js,wasm,data} "$STAGE/"

echo "== files to serve ($OUT) =="
# The page's own styles and scripts (shell.html names them) and its favicon.
for f in page.css page.js touch.js gamepad.js audio_worklet.js; do
  cp "$ROOT/src/platform/web/$f" "$STAGE/$f"
done
cp "$NATIVE/icons/32/org.zumpek.Zumpek.png" "$STAGE/favicon.png"
# Beside the page: the service worker, the manifest and its icons (the
# player's sprite). Every file but the page, the worker and the manifest
# then gets a hash of its contents in its name (tools/web/hash_names.py).
cp "$ROOT/src/platform/web/sw.js" "$ROOT/src/platform/web/manifest.webmanifest" "$ROOT/src/platform/web/store.css" "$STAGE/"
ICONS=$WASM/icons
"$NATIVE/bin/zumpek-icon" "$NATIVE/data/sprites.c8" 0 "$ICONS" zumpek 192 512
for size in 192 512; do cp "$ICONS/$size/zumpek.png" "$STAGE/icon-$size.png"; done
python3 "$ROOT/tools/web/hash_names.py" "$STAGE" "$OUT"
JOBS=$JOBS bash "$ROOT/tools/web/build_editor.sh" "$OUT"   # the level designer (editor.html) beside the game
