#!/usr/bin/env bash
# Keeps the layers apart.
#  - Each game folder src/F declares its library zp_F in src/F/CMakeLists.txt,
#    and there, in target_link_libraries(zp_F ...), the game libraries it
#    uses. Those link lines are the layers: an include in src/F may point only
#    at F itself or at a folder zp_F reaches through them, so the build and
#    this check read the same facts. The link lines form no circle.
#  - The platform (src/platform, its backends included) includes no game
#    header and links no game library: the game hands the platform its
#    functions instead (the runner's entry, the headless dump, the quit
#    handler).
#  - The game's code includes no backend; only the programs' entry files
#    (src/shell/*main.cpp) choose one.
#  - Only the SDL backend includes SDL (its own tests and the SDL benchmarks,
#    which measure SDL itself, aside).
#  - No link line in the CMake files names a library twice.
# Prints, for each folder from the bottom up, the libraries it links and the
# folders its includes point at. Argument: the source root.
set -uo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "${1:-.}"
bad=0

# link_words FILE TARGET: the words of target_link_libraries(TARGET ...) in
# FILE, joined over its lines, without the PUBLIC/PRIVATE/INTERFACE keywords.
link_words() {
  awk -v target="$2" '
    /target_link_libraries\(/ { call = ""; open = 1 }
    open { call = call " " $0; if ($0 ~ /\)/) { open = 0; emit(call) } }
    function emit(text,   n, w, i) {
      gsub(/.*target_link_libraries\([ \t]*/, "", text); gsub(/\).*/, "", text)
      n = split(text, w, /[ \t]+/)
      if (w[1] != target) return
      for (i = 2; i <= n; i++)
        if (w[i] != "" && w[i] !~ /^(PRIVATE|PUBLIC|INTERFACE)$/) print w[i]
    }' "$1"
}

# The game folders: every folder of src/ but the platform.
FOLDERS=()
for dir in src/*/; do
  name=$(basename "$dir")
  [ "$name" = platform ] && continue
  FOLDERS+=("$name")
done
is_folder() { [[ " ${FOLDERS[*]} " == *" $1 "* ]]; }
declare -A DEPS
for f in "${FOLDERS[@]}"; do
  cm=src/$f/CMakeLists.txt
  if ! grep -qE "add_library\(zp_$f[[:space:]]" "$cm" 2>/dev/null; then
    echo "  src/$f/ declares no library zp_$f in its CMakeLists.txt"; bad=1; continue
  fi
  deps=()
  while read -r w; do
    [[ $w == zp_* ]] && is_folder "${w#zp_}" && deps+=("${w#zp_}")
  done < <(link_words "$cm" "zp_$f")
  DEPS[$f]="${deps[*]}"
done

# Bottom up: a folder comes once every folder it links has come. What is left
# when nothing more can come is a circle of link lines.
ORDER=()
declare -A REACH   # folder -> the folders it reaches through its link lines
left=("${FOLDERS[@]}")
while [ ${#left[@]} -gt 0 ]; do
  next=()
  for f in "${left[@]}"; do
    ready=1
    for d in ${DEPS[$f]:-}; do [[ " ${ORDER[*]} " == *" $d "* ]] || ready=0; done
    [ $ready -eq 1 ] && next+=("$f")
  done
  if [ ${#next[@]} -eq 0 ]; then
    echo "  the link lines of ${left[*]} form a circle (src/*/CMakeLists.txt)"; bad=1; break
  fi
  for f in "${next[@]}"; do
    reach=""
    for d in ${DEPS[$f]:-}; do reach="$reach $d ${REACH[$d]}"; done
    REACH[$f]=$(tr ' ' '\n' <<<"$reach" | sort -u | xargs)
    ORDER+=("$f")
  done
  rest=()
  for f in "${left[@]}"; do [[ " ${next[*]} " == *" $f "* ]] || rest+=("$f"); done
  left=("${rest[@]}")
done
game_re=$(IFS='|'; echo "${FOLDERS[*]}")

echo "layering: game folders from the bottom up: what each links, and what its includes point at"
for folder in "${ORDER[@]}"; do
  uses=()
  while IFS=: read -r file line text; do
    target=$(sed -E 's|.*#include[[:space:]]*"([a-z_]+)/.*|\1|' <<<"$text")
    [ "$target" = "$folder" ] && continue
    is_folder "$target" || continue   # platform headers
    [[ " ${uses[*]} " == *" $target "* ]] || uses+=("$target")
    if [[ " ${REACH[$folder]} " != *" $target "* ]]; then
      echo "  NOT LINKED: $file:$line includes $target/, which zp_$folder does not reach (src/$folder/CMakeLists.txt)"
      bad=1
    fi
  done < <(grep -nE '^[[:space:]]*#include[[:space:]]*"[a-z_]+/' "src/$folder"/*.cpp "src/$folder"/*.h 2>/dev/null)
  printf '  %-7s links %-28s includes %s\n' "$folder" "${DEPS[$folder]:-(platform)}" "${uses[*]:-(platform only)}"
done
# The platform's libraries link no game library.
while IFS= read -r cm; do
  if grep -nwE "zp_($game_re)" "$cm"; then
    echo "  $cm: the platform names a game library (line above)"; bad=1
  fi
done < <(find src/platform -name CMakeLists.txt | sort)

if grep -rnE "^[[:space:]]*#include[[:space:]]*\"($game_re)/" src/platform; then
  echo "the platform includes game headers (lines above)"; bad=1
fi
if grep -rlE '#include\s*"platform/(sdl|headless|web)/' $(printf 'src/%s ' "${FOLDERS[@]}") | grep -vE '^src/shell/[a-z_]*main\.cpp$'; then
  echo "game code includes a backend (files above)"; bad=1
fi
# The browser backend: only it includes emscripten in the game's sources,
# and it includes no game header. The level designer's entry points
# (tools/web/editor/) are a browser program of their own.
if grep -rlE '#include\s*[<"]emscripten' src tools tests --include='*.cpp' --include='*.h' |
   grep -vE '^(src/platform/web/|tools/web/editor/)'; then
  echo "emscripten included outside src/platform/web/ and tools/web/editor/ (files above)"; bad=1
fi
if grep -rlE '#include\s*"(state|board|shell|ui|files|play|actors|scores|sound|platform/(sdl|headless))/' src/platform/web; then
  echo "the browser backend includes game or other backend headers (files above)"; bad=1
fi
if grep -rlE '#include\s*[<"]SDL' src tools tests fuzz bench --include='*.cpp' --include='*.h' |
   grep -vE '^src/platform/sdl/|^tests/sdl/|^bench/sdl_'; then
  echo "SDL included outside src/platform/sdl/ (files above)"; bad=1
fi

# Link lines: target_link_libraries(...) calls, joined over their lines.
while IFS= read -r cm; do
  awk -v file="$cm" '
    /target_link_libraries\(/ { call = ""; open = 1 }
    open { call = call " " $0; if ($0 ~ /\)/) { open = 0; check(call) } }
    function check(text,   n, words, i, seen, w) {
      gsub(/.*target_link_libraries\(/, "", text); gsub(/\).*/, "", text)
      n = split(text, words, /[ \t]+/)
      delete seen
      for (i = 2; i <= n; i++) {
        w = words[i]
        if (w == "" || w ~ /^(PRIVATE|PUBLIC|INTERFACE)$/) continue
        if (w in seen) { printf "  %s: %s names %s twice\n", file, words[1], w; bad = 1 }
        seen[w] = 1
      }
    }
    END { exit bad }' "$cm" || bad=1
done < <(find . -name CMakeLists.txt -not -path './build*' | sort)

# No circle between the files either (x.h and x.cpp taken as one piece).
python3 "$HERE/include_cycles.py" src | sed 's/^/  includes: /' || bad=1

[ $bad -eq 0 ] && echo "layering: ok (every include within its folder's link lines, no cycle, the platform sees no game header)"
exit $bad
