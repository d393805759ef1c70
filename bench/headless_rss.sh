#!/usr/bin/env bash
# Memory of long headless runs: the peak resident size (max RSS) of a short
# and of a long run, for the soak bot and for zumpek-headless playing a key
# script, and whether the long one stays within 1.2 times the short one. A
# run keeps nothing that grows with its length (the speaker's changes go
# only into a --sound-log file, which the last run here streams).
#
#   bench/headless_rss.sh [BUILD_DIR] [SHORT_FRAMES] [LONG_FRAMES]
#                                      (default build, 100000, 10000000)
#
# Exit status 1 when a long run passes the bound. The sizes are the kernel's
# own count of the process's pages, not a time, so a busy machine does not
# change them. tests/scripts/headless_memory.sh runs it with short lengths.
set -uo pipefail
BUILD=${1:-build}
SHORT=${2:-100000}
LONG=${3:-10000000}
BOT=$BUILD/bin/zumpek-bot
HEADLESS=$BUILD/bin/zumpek-headless
DATA=$BUILD/data
for f in "$BOT" "$HEADLESS"; do
  [ -x "$f" ] || { echo "headless_rss: no $f (build zumpek-bot and zumpek-headless)" >&2; exit 2; }
done
[ -d "$DATA" ] || { echo "headless_rss: no data directory $DATA" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Under the sanitizer build the allocator's quarantine of freed blocks would
# fill up with the run's length; the figure wanted is the program's own.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=1:detect_leaks=0

# max_rss_kb COMMAND...: runs it (output to $tmp/out) and prints its peak
# resident size in KB (GNU time's %M); returns the command's status.
max_rss_kb() {
  local st
  /usr/bin/time -o "$tmp/rss" -f %M "$@" >"$tmp/out" 2>&1
  st=$?
  tail -1 "$tmp/rss"
  return "$st"
}
[ -x /usr/bin/time ] || { echo "headless_rss: no /usr/bin/time (Debian's package time)" >&2; exit 2; }

# A key script for zumpek-headless: Enter starts a game from the menu, then
# keys (arrows, a bar, Enter to leave the game-over picture and the name
# entry) every 50 ticks, or sparser for a run longer than 4,000 keys, so the
# script's own size stays small beside the program, and the run plays game
# after game up to the tick limit.
keys_for() {
  local ticks=$1 t=5 i=0 step=$(( $1 / 4000 > 50 ? $1 / 4000 : 50 ))
  local cycle=(Enter Up Left Space Down Right Enter Up Right Space Left Down)
  {
    while [ "$t" -lt $((ticks + 5000)) ]; do   # past the limit: the run ends there
      echo "$t ${cycle[$((i % ${#cycle[@]}))]}"
      t=$((t + step)); i=$((i + 1))
    done
  } >"$tmp/keys-$ticks.txt"
}

fails=0
# compare WHAT SHORT_KB LONG_KB
compare() {
  local what=$1 short=$2 long=$3
  local ratio
  ratio=$(awk -v s="$short" -v l="$long" 'BEGIN { printf "%.3f", l / s }')
  printf '%-36s %10s KB %10s KB   x%s\n' "$what" "$short" "$long" "$ratio"
  if awk -v s="$short" -v l="$long" 'BEGIN { exit !(l > 1.2 * s) }'; then
    echo "FAIL: $what: the long run's max RSS is more than 1.2 times the short run's" >&2
    sed 's/^/    /' "$tmp/out" | tail -5 >&2
    fails=$((fails + 1))
  fi
}

printf '%-36s %13s %13s\n' "max RSS of" "$SHORT" "$LONG"
s=$(max_rss_kb "$BOT" --frames "$SHORT" --seed 1 --quiet --data "$DATA") || { echo "FAIL: bot ($SHORT frames) exited $?" >&2; fails=$((fails + 1)); }
l=$(max_rss_kb "$BOT" --frames "$LONG" --seed 1 --quiet --data "$DATA") || { echo "FAIL: bot ($LONG frames) exited $?" >&2; fails=$((fails + 1)); }
compare "zumpek-bot" "$s" "$l"

# zumpek-headless in a scratch copy of the data (it writes the score table).
# The tick limit ends each run with status 4.
run_headless() {   # run_headless TICKS [EXTRA...]
  local ticks=$1; shift
  rm -rf "$tmp/data"; cp -r "$DATA" "$tmp/data"
  [ -e "$tmp/keys-$ticks.txt" ] || keys_for "$ticks"
  max_rss_kb "$HEADLESS" --dir "$tmp/data" --keys "$tmp/keys-$ticks.txt" --max-ticks "$ticks" "$@"
  local st=$?
  [ "$st" -eq 4 ] || { echo "FAIL: zumpek-headless ($ticks ticks) exited $st, not 4" >&2; sed 's/^/    /' "$tmp/out" | tail -5 >&2; return 1; }
}
s=$(run_headless "$SHORT") || fails=$((fails + 1))
l=$(run_headless "$LONG") || fails=$((fails + 1))
compare "zumpek-headless" "$s" "$l"
s=$(run_headless "$SHORT" --sound-log "$tmp/sound.txt") || fails=$((fails + 1))
l=$(run_headless "$LONG" --sound-log "$tmp/sound.txt") || fails=$((fails + 1))
compare "zumpek-headless --sound-log" "$s" "$l"
echo "the long run's sound log: $(wc -l <"$tmp/sound.txt") speaker changes"

[ "$fails" -eq 0 ] || exit 1
echo "headless memory: flat"
