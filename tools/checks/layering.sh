#!/usr/bin/env bash
# Keeps the layers apart: only the SDL backend includes SDL, and the game's
# own code includes no backend.
set -euo pipefail
cd "${1:-.}"
bad=0
if grep -rlE '#include\s*[<"]SDL' src tools --include='*.cpp' --include='*.h' | grep -v '^src/platform/sdl/'; then
  echo "SDL included outside src/platform/sdl/ (files above)"; bad=1
fi
if grep -rlE '#include\s*"platform/(sdl|headless)/' src/shell src/ui src/files src/play src/actors src/scores src/sound; then
  echo "game code includes a backend (files above)"; bad=1
fi
# The browser backend: only it includes emscripten, and it includes no game header.
if grep -rlE '#include\s*[<"]emscripten' src tools tests --include='*.cpp' --include='*.h' | grep -v '^src/platform/web/'; then
  echo "emscripten included outside src/platform/web/ (files above)"; bad=1
fi
if grep -rlE '#include\s*"(shell|ui|files|play|actors|scores|sound|platform/(sdl|headless))/' src/platform/web; then
  echo "the browser backend includes game or other backend headers (files above)"; bad=1
fi
[ $bad -eq 0 ] && echo "layering: ok"
exit $bad
