#!/usr/bin/env bash
# Keeps the layers apart.
#  - The game's folders form one order, and an include may point only at a
#    folder to its left (or its own):
#        state  sound  ui  files  board  actors  scores  play  shell
#    so no include points up and no two folders need each other.
#  - The platform (src/platform, its backends included) includes no game
#    header: the game hands the platform its functions instead (the
#    runner's entry, the headless dump, the quit handler).
#  - The game's code includes no backend; only the programs' entry files
#    (src/shell/*main.cpp) choose one.
#  - Only the SDL backend includes SDL (its own tests and the SDL benchmarks,
#    which measure SDL itself, aside).
#  - No link line in the CMake files names a library twice.
# Prints which folders each folder includes. Argument: the source root.
set -uo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "${1:-.}"
ORDER=(state sound ui files board actors scores play shell)
bad=0
rank() {
  local i
  for i in "${!ORDER[@]}"; do [ "${ORDER[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}
game_re=$(IFS='|'; echo "${ORDER[*]}")

echo "layering: game folders, each with the folders its includes point at"
for folder in "${ORDER[@]}"; do
  [ -d "src/$folder" ] || { echo "  no folder src/$folder"; bad=1; continue; }
  r=$(rank "$folder")
  uses=()
  while IFS=: read -r file line text; do
    target=$(sed -E 's|.*#include[[:space:]]*"([a-z_]+)/.*|\1|' <<<"$text")
    [ "$target" = "$folder" ] && continue
    t=$(rank "$target")
    [ "$t" -lt 0 ] && continue   # platform headers
    [[ " ${uses[*]} " == *" $target "* ]] || uses+=("$target")
    if [ "$t" -gt "$r" ]; then
      echo "  UPWARD: $file:$line includes $target/ (right of $folder/)"
      bad=1
    fi
  done < <(grep -nE '^[[:space:]]*#include[[:space:]]*"[a-z_]+/' "src/$folder"/*.cpp "src/$folder"/*.h 2>/dev/null)
  printf '  %-7s -> %s\n' "$folder" "${uses[*]:-(platform only)}"
done
# Folders of src/ that are in no layer.
for dir in src/*/; do
  name=$(basename "$dir")
  [ "$name" = platform ] && continue
  [ "$(rank "$name")" -ge 0 ] || { echo "  src/$name/ is in no layer (add it to ORDER)"; bad=1; }
done

if grep -rnE "^[[:space:]]*#include[[:space:]]*\"($game_re)/" src/platform; then
  echo "the platform includes game headers (lines above)"; bad=1
fi
if grep -rlE '#include\s*"platform/(sdl|headless|web)/' $(printf 'src/%s ' "${ORDER[@]}") | grep -vE '^src/shell/[a-z_]*main\.cpp$'; then
  echo "game code includes a backend (files above)"; bad=1
fi
# The browser backend: only it includes emscripten, and it includes no game header.
if grep -rlE '#include\s*[<"]emscripten' src tools tests --include='*.cpp' --include='*.h' | grep -v '^src/platform/web/'; then
  echo "emscripten included outside src/platform/web/ (files above)"; bad=1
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

[ $bad -eq 0 ] && echo "layering: ok (no include points up, no cycle, the platform sees no game header)"
exit $bad
