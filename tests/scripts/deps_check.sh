#!/usr/bin/env bash
# tools/deps.sh against a package database and an apt of our own: which
# dpkg states count as installed, the light set for building and playing,
# the test and web packages on request, a bad argument, and the message
# when another apt keeps its lock.
# Arguments: BUILD_DIR SOURCE_DIR
set -uo pipefail
SRC=${2:?source dir}
DEPS=$SRC/tools/deps.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# A dpkg-query that knows every package as installed, but those named in
# $tmp/db with a state of their own ("VERSION<TAB>STATE", or "unknown").
mkdir -p "$tmp/bin"
cat >"$tmp/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
pkg=${!#}
line=$(grep -P "^\Q$pkg\E\t" "$FAKE_DB" | cut -f2-)
[ "$line" = unknown ] && { echo "dpkg-query: no packages found matching $pkg" >&2; exit 1; }
[ -n "$line" ] || line=$'1.0\tinstalled'
printf '%s' "$line"
FAKE
cat >"$tmp/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_APT_LOG"
case " $* " in
  *" install "*)
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    exit 100 ;;
esac
exit 0
FAKE
cat >"$tmp/bin/sudo" <<'FAKE'
#!/usr/bin/env bash
exec "$@"
FAKE
chmod +x "$tmp/bin"/*
export FAKE_DB=$tmp/db FAKE_APT_LOG=$tmp/apt.log PATH=$tmp/bin:$PATH

#   package | dpkg-query's answer (VERSION\tSTATE, or unknown) | counted missing (1) or present (0)
while IFS='|' read -r pkg answer want; do
  printf '%s\t%b\n' "$pkg" "$answer" >"$tmp/db"
  out=$(ZUMPEK_DEPS_DRY_RUN=1 bash "$DEPS" test 2>&1)
  got=0
  grep -qw -- "$pkg" <<<"$out" && got=1
  [ "$got" = "$want" ] || fail "$pkg as '$answer': counted $([ "$want" = 1 ] && echo present || echo missing): $out"
done <<'CASES'
cmake|3.25.1-1\tinstalled|0
cmake|3.25.1-1\tunpacked|0
cmake|3.25.1-1\thalf-configured|0
cmake|3.25.1-1\ttriggers-pending|0
cmake|3.25.1-1\tconfig-files|1
cmake|\tnot-installed|1
cmake|unknown|1
libinih-dev|unknown|1
lintian|unknown|1
debhelper|unknown|1
CASES

# All present: nothing to do, apt never runs.
: >"$tmp/db"
rm -f "$tmp/apt.log"
bash "$DEPS" >/dev/null 2>&1 || fail "all present: status $?"
[ ! -e "$tmp/apt.log" ] || fail "all present, yet apt ran: $(cat "$tmp/apt.log")"

# With no argument, only what building and playing need: the build tools,
# the libraries and the font data, and none of the tests' or packaging's.
printf '%s\tunknown\n' cmake libsdl2-dev libpng-dev zlib1g-dev libinih-dev hershey-fonts-data pkg-config \
  libgtest-dev clang lintian xvfb debhelper libbenchmark-dev >"$tmp/db"
out=$(ZUMPEK_DEPS_DRY_RUN=1 bash "$DEPS" 2>&1)
[ "$out" = "Missing: cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev libinih-dev hershey-fonts-data" ] ||
  fail "the play set: $out"
out=$(ZUMPEK_DEPS_DRY_RUN=1 bash "$DEPS" test 2>&1)
for p in libgtest-dev clang lintian xvfb debhelper libbenchmark-dev; do
  grep -qw -- "$p" <<<"$out" || fail "'test' does not add $p: $out"
done
grep -qw cmake <<<"$out" || fail "'test' leaves out the play set: $out"
# Every script of the tree that runs deps.sh for the tests asks for them.
for f in "$SRC"/tools/test.sh "$SRC"/.ci/run; do
  [ -f "$f" ] || continue
  if grep -E 'deps\.sh' "$f" | grep -vE 'deps\.sh (test|web)' | grep -qv '^\s*#'; then
    fail "$(basename "$f") runs deps.sh without 'test': $(grep -n 'deps\.sh' "$f")"
  fi
done

# The web packages only on request.
printf 'emscripten\tunknown\nchromium\tunknown\n' >"$tmp/db"
out=$(ZUMPEK_DEPS_DRY_RUN=1 bash "$DEPS" 2>&1)
[ -z "$out" ] || fail "without 'web' the web packages count: $out"
out=$(ZUMPEK_DEPS_DRY_RUN=1 bash "$DEPS" web 2>&1)
[ "$out" = "Missing: emscripten chromium" ] || fail "with 'web': $out"
bash "$DEPS" wbe >"$tmp/out" 2>&1
st=$?
[ "$st" -eq 2 ] && grep -qF 'usage: tools/deps.sh [test | web]...' "$tmp/out" || fail "a bad argument: status $st, $(cat "$tmp/out")"

# Another apt holds the lock: apt is asked to wait, then a clear message.
printf 'lintian\tunknown\n' >"$tmp/db"
rm -f "$tmp/apt.log"
ZUMPEK_APT_LOCK_WAIT=7 bash "$DEPS" test >"$tmp/out" 2>&1
st=$?
[ "$st" -ne 0 ] || fail "a held lock reported success"
grep -q -- '-o DPkg::Lock::Timeout=7 install -y -qq --no-install-recommends lintian' "$tmp/apt.log" ||
  fail "apt was not asked to wait for the lock: $(cat "$tmp/apt.log")"
grep -q 'another package manager still held its lock after 7s' "$tmp/out" || fail "no clear message: $(cat "$tmp/out")"

[ "$fails" -eq 0 ] || { echo "deps check: $fails failures"; exit 1; }
echo "deps check passed"
