#!/usr/bin/env bash
# Figures of the browser build (size, load time, CPU, frame pacing); builds
# build-web/ first when it is missing.
#   usage: bench/web_load.sh [SECONDS_OF_PLAY]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -e build-web/index.html ] || bash tools/web/build.sh build-web
python3 bench/web_bench.py build-web "${1:-60}"
