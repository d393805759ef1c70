#!/usr/bin/env bash
# Builds the level designer into OUT_DIR beside the game: editor.html with
# its style (editor.css), editor.js (the page's code after the WebAssembly
# module's loader), editor.wasm (the level checker of zumpek-level, the
# level codec and the game's board drawing, on the headless platform),
# editor.data (the shipped tiles, sprite sets and levels), and
# editor-rate.js/.wasm, the worker of the difficulty meter (zumpek-level
# rate's engine with the game's play loop and the soak bot's brain). Uses the native
# tools' data in OUT_DIR/native (tools/web/build.sh makes it first; run
# alone, this script makes it). Needs no network.
#   usage: tools/web/build_editor.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
OUT=$(mkdir -p "${1:-build-web}" && cd "${1:-build-web}" && pwd)
NATIVE=$OUT/native
OBJ=$OUT/obj-editor
ED=$ROOT/tools/web/editor
JOBS=${JOBS:-$(nproc)}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

if [ ! -e "$NATIVE/data/nivel1.bin" ] || [ ! -e "$NATIVE/generated/linked_fonts.cpp" ]; then
  cmake -S "$ROOT" -B "$NATIVE" -DCMAKE_BUILD_TYPE=Release -DZUMPEK_SDL=OFF -DZUMPEK_TESTS=OFF \
    -DZUMPEK_BENCH=OFF >/dev/null
  cmake --build "$NATIVE" -j "$JOBS" --target data zumpek-headless >/dev/null
fi

echo "== em++ designer ($OBJ) =="
mkdir -p "$OBJ"
# The checker leaves the game's loader through a C++ exception (the
# platform's exit hook), so everything here is built with them.
CXXFLAGS=(-std=c++20 -O2 -Wall -Wextra -fexceptions -I"$ROOT/src" -I"$ROOT/tools/format" -I"$ROOT/tools/level")
CXXFLAGS+=(-I"$ROOT/tools/bot")
# The designer's objects, then those only the difficulty meter's worker
# needs (the game's play loop and the soak bot's brain).
game=()
for f in src/platform/*.cpp src/platform/headless/*.cpp src/state/*.cpp src/sound/*.cpp src/ui/*.cpp \
         src/files/*.cpp src/board/*.cpp src/actors/*.cpp src/scores/*.cpp src/play/*.cpp; do
  case $f in
    src/platform/png.cpp|src/platform/headless/hl_png.cpp) continue ;;   # libpng: not in the browser
    src/platform/headless/runner.cpp) continue ;;   # the runner's command line
  esac
  game+=("$ROOT/$f")
done
game+=("$NATIVE/generated/linked_fonts.cpp" "$ROOT/tools/format/level_format.cpp")
ed_sources=("${game[@]}" "$ROOT/tools/level/level_check.cpp" "$ED/editor_api.cpp")
rate_sources=("${game[@]}" "$ROOT/tools/level/level_rate.cpp" "$ROOT/tools/bot/brain.cpp" "$ED/editor_rate.cpp")
for f in src/shell/*.cpp; do
  case $f in src/shell/main.cpp|src/shell/headless_main.cpp|src/shell/cmdline.cpp) continue ;; esac
  rate_sources+=("$ROOT/$f")
done
object_of() { echo "$OBJ/$(echo "${1#"$ROOT"/}" | tr '/' '_').o"; }
newest_header=$(find "$ROOT/src" "$ROOT/tools" -name '*.h' -printf '%T@\n' | sort -n | tail -1)
todo=()
for s in $(printf '%s\n' "${ed_sources[@]}" "${rate_sources[@]}" | sort -u); do
  o=$(object_of "$s")
  if [ ! -e "$o" ] || [ "$s" -nt "$o" ] || [ "$(stat -c %Y "$o")" -lt "${newest_header%.*}" ]; then
    todo+=("$s|$o")
  fi
done
objects=(); for s in "${ed_sources[@]}"; do objects+=("$(object_of "$s")"); done
rate_objects=(); for s in "${rate_sources[@]}"; do rate_objects+=("$(object_of "$s")"); done
if [ ${#todo[@]} -gt 0 ]; then
  printf '%s\n' "${todo[@]}" | xargs -P "$JOBS" -I{} sh -c \
    'p="$1"; shift; em++ "$@" -c "${p%%|*}" -o "${p##*|}"' _ {} "${CXXFLAGS[@]}" 2>&1 \
    | { grep -v '^$' || true; }
  for t in "${todo[@]}"; do
    [ -e "${t##*|}" ] && [ "${t##*|}" -nt "${t%%|*}" ] || { echo "designer build: compiling ${t%%|*} failed" >&2; exit 1; }
  done
fi

echo "== link ($OUT/editor.html) =="
DATA=$OUT/editor-data
rm -rf "$DATA"
mkdir -p "$DATA"
for f in "$NATIVE"/data/*; do
  case $(basename "$f") in score.scr) continue ;; esac
  cp "$f" "$DATA/"
done
exported=_ed_init,_ed_shipped,_ed_import,_ed_begin,_ed_header,_ed_tile,_ed_monster,_ed_check,_ed_bin,_ed_bin_size,_ed_source,_ed_render,_ed_sprite,_malloc,_free
# The page runs under a strict CSP (no eval, no inline code): no dynamic
# execution in the loader.
em++ -O2 -fexceptions "${objects[@]}" -o "$OUT/editor.js" \
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sDYNAMIC_EXECUTION=0 \
  -sEXPORTED_FUNCTIONS="$exported" \
  -sEXPORTED_RUNTIME_METHODS=FS,ccall,UTF8ToString,stringToUTF8,lengthBytesUTF8 \
  -sINCOMING_MODULE_JS_API=print,printErr,preRun,onRuntimeInitialized,locateFile \
  -lidbfs.js --post-js "$ED/editor.js" \
  --preload-file "$DATA@/data"
rm -rf "$DATA"
# The difficulty meter runs in a worker of its own: the page hands it the
# shipped files the level names, so it needs no data package.
em++ -O2 -fexceptions "${rate_objects[@]}" -o "$OUT/editor-rate.js" \
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=worker -sDYNAMIC_EXECUTION=0 -sFORCE_FILESYSTEM=1 \
  -sEXPORTED_FUNCTIONS=_ed_rate,_malloc,_free -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString \
  -sINCOMING_MODULE_JS_API=print,printErr,onRuntimeInitialized \
  --post-js "$ED/editor_rate_worker.js"
cp "$ED/editor.html" "$ED/editor.css" "$OUT/"
ls -l "$OUT"/editor.{html,css,js,wasm,data} "$OUT"/editor-rate.{js,wasm} | awk '{print $5, $9}'
