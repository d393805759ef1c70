# The browser build's toolchain: Debian's emscripten (em++, emar), or the one
# $EMSCRIPTEN names. Used by the `web` preset (CMakePresets.json);
# `emcmake cmake` does the same.
if(DEFINED ENV{EMSCRIPTEN} AND EXISTS "$ENV{EMSCRIPTEN}/cmake/Modules/Platform/Emscripten.cmake")
  include("$ENV{EMSCRIPTEN}/cmake/Modules/Platform/Emscripten.cmake")
else()
  include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
endif()
