#!/usr/bin/env bash
# Builds zumpek for the browser into build-web/: index.html beside its .js,
# .wasm and .data (the data directory), a service worker (sw.js) and a web
# app manifest, loadable from any static web server. Every file but those
# three carries a hash of its contents in its name (build-web/stage/ keeps
# them as linked).
# The native tools run first (the font converter and the data builders, in
# build-web/native, which also gets zumpek-headless for the browser tests);
# then every game and platform source is compiled with em++ and linked with
# the browser backend. Needs no network.
#   usage: tools/web/build.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
OUT=$(mkdir -p "${1:-build-web}" && cd "${1:-build-web}" && pwd)
NATIVE=$OUT/native
OBJ=$OUT/obj
JOBS=${JOBS:-$(nproc)}

for tool in cmake em++; do
  command -v $tool >/dev/null || { echo "web build: $tool is missing (bash tools/deps.sh web installs it)" >&2; exit 1; }
done
# Debian's emscripten finds its JavaScript modules (acorn and the rest) there;
# a Node from elsewhere does not look there by itself.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
echo "== native tools and data ($NATIVE) =="
cmake -S "$ROOT" -B "$NATIVE" -DCMAKE_BUILD_TYPE=Release -DZUMPEK_SDL=OFF -DZUMPEK_TESTS=OFF \
  -DZUMPEK_BENCH=OFF >/dev/null
cmake --build "$NATIVE" -j "$JOBS" --target data zumpek-headless zumpek-icon >/dev/null

echo "== em++ ($OBJ) =="
mkdir -p "$OBJ"
CXXFLAGS=(-std=c++20 -O2 -Wall -Wextra -I"$ROOT/src")
sources=()
for f in src/platform/*.cpp src/platform/web/*.cpp src/state/*.cpp src/sound/*.cpp src/ui/*.cpp \
         src/files/*.cpp src/board/*.cpp src/actors/*.cpp src/scores/*.cpp src/play/*.cpp src/shell/*.cpp; do
  case $f in
    src/platform/png.cpp) continue ;;   # screenshots through libpng: not in the browser
    src/shell/main.cpp|src/shell/headless_main.cpp) continue ;;   # the browser's entry is tools/web/web_main.cpp
    src/shell/cmdline.cpp) continue ;;  # a page has no command line or config file
  esac
  sources+=("$ROOT/$f")
done
sources+=("$ROOT/tools/web/web_main.cpp" "$NATIVE/generated/linked_fonts.cpp")
# One object per source, compiled in parallel, each only when its source or
# a header is newer.
newest_header=$(find "$ROOT/src" -name '*.h' -printf '%T@\n' | sort -n | tail -1)
objects=()
todo=()
for s in "${sources[@]}"; do
  o=$OBJ/$(echo "${s#"$ROOT"/}" | tr '/' '_').o
  objects+=("$o")
  if [ ! -e "$o" ] || [ "$s" -nt "$o" ] || \
     [ "$(stat -c %Y "$o")" -lt "${newest_header%.*}" ]; then
    todo+=("$s|$o")
  fi
done
if [ ${#todo[@]} -gt 0 ]; then
  printf '%s\n' "${todo[@]}" | xargs -P "$JOBS" -I{} sh -c \
    'p="$1"; shift; em++ "$@" -c "${p%%|*}" -o "${p##*|}"' _ {} "${CXXFLAGS[@]}" 2>&1 \
    | { grep -v '^$' || true; }
  # Every object must have come out.
  for t in "${todo[@]}"; do
    [ -e "${t##*|}" ] && [ "${t##*|}" -nt "${t%%|*}" ] || { echo "web build: compiling ${t%%|*} failed" >&2; exit 1; }
  done
fi

echo "== link ($OUT/index.html) =="
# Linked into a staging directory; the names the page is served under come
# after, from the contents (below).
STAGE=$OUT/stage
rm -rf "$OUT/data" "$STAGE"
mkdir -p "$OUT/data" "$STAGE"
for f in "$NATIVE"/data/*; do
  case $(basename "$f") in score.scr) continue ;; esac
  cp "$f" "$OUT/data/"
done
em++ -O2 "${objects[@]}" -o "$STAGE/index.html" \
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 \
  -sMINIFY_HTML=0 -sENVIRONMENT=web -sINCOMING_MODULE_JS_API=print,printErr,preRun,setStatus,onAbort \
  -sEXPORTED_RUNTIME_METHODS=FS,stringToUTF8,UTF8ToString \
  -lidbfs.js --pre-js "$ROOT/src/platform/web/web_glue.js" --pre-js "$ROOT/src/platform/web/web_store.js" \
  --shell-file "$ROOT/src/platform/web/shell.html" \
  --preload-file "$OUT/data@/zumpek"
rm -rf "$OUT/data"

echo "== files to serve ($OUT) =="
# The page's own styles and scripts (shell.html names them) and its favicon.
for f in page.css page.js touch.js gamepad.js audio_worklet.js; do
  cp "$ROOT/src/platform/web/$f" "$STAGE/$f"
done
cmake --build "$NATIVE" -j "$JOBS" --target icons >/dev/null
cp "$NATIVE/icons/32/org.zumpek.Zumpek.png" "$STAGE/favicon.png"
# Beside the page: the service worker, the manifest and its icons (the
# player's sprite). Every file but the page, the worker and the manifest
# then gets a hash of its contents in its name (tools/web/hash_names.py).
cp "$ROOT/src/platform/web/sw.js" "$ROOT/src/platform/web/manifest.webmanifest" "$ROOT/src/platform/web/store.css" "$STAGE/"
ICONS=$OUT/obj/icons
"$NATIVE/bin/zumpek-icon" "$NATIVE/data/sprites.c8" 0 "$ICONS" zumpek 192 512
for size in 192 512; do cp "$ICONS/$size/zumpek.png" "$STAGE/icon-$size.png"; done
python3 "$ROOT/tools/web/hash_names.py" "$STAGE" "$OUT"
JOBS=$JOBS bash "$ROOT/tools/web/build_editor.sh" "$OUT"   # the level designer (editor.html) beside the game
