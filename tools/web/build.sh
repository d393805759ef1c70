#!/usr/bin/env bash
# Builds zumpek for the browser into build-web/: index.html beside its .js,
# .wasm and .data (the data directory), loadable from any static web server.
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
cmake --build "$NATIVE" -j "$JOBS" --target data zumpek-headless >/dev/null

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
rm -rf "$OUT/data"
mkdir -p "$OUT/data"
for f in "$NATIVE"/data/*; do
  case $(basename "$f") in score.scr) continue ;; esac
  cp "$f" "$OUT/data/"
done
em++ -O2 "${objects[@]}" -o "$OUT/index.html" \
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 \
  -sMINIFY_HTML=0 -sENVIRONMENT=web -sINCOMING_MODULE_JS_API=print,printErr,preRun \
  -sEXPORTED_RUNTIME_METHODS=FS,stringToUTF8,UTF8ToString \
  -lidbfs.js --pre-js "$ROOT/src/platform/web/web_glue.js" \
  --shell-file "$ROOT/src/platform/web/shell.html" \
  --preload-file "$OUT/data@/zumpek"
rm -rf "$OUT/data"
ls -l "$OUT"/index.{html,js,wasm,data} | awk '{print $5, $9}'
JOBS=$JOBS bash "$ROOT/tools/web/build_editor.sh" "$OUT"   # the level designer (editor.html) beside the game
