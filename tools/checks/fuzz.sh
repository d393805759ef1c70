#!/usr/bin/env bash
# Short fuzz runs of every fuzzer (the file loaders, the replay reader and
# the whole game under a random key stream), each for FUZZ_SECONDS seconds
# (default 60), side by side.
# Fails when any of them finds a crash, a sanitizer report, a leak or a hang.
#   tools/checks/fuzz.sh [REPOSITORY_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
secs=${FUZZ_SECONDS:-60}
PARALLEL=${PARALLEL:-1} exec bash "$root/fuzz/run.sh" "$secs"
