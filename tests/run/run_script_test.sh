#!/usr/bin/env bash
# ./run as a user meets it: its help and refusals (an unknown command, and for every
# command the arguments it does not take), and its Wine server handling (a server
# the user started for the prefix outlives the run; one the run started is stopped).
# Works in a prefix of its own, so the server of the test run itself is not touched.
set -u
ROOT=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$ROOT/run" --help 2>&1); status=$?
[ "$status" -eq 0 ] || fail "./run --help: exit status $status"
for command in build test demo bench package; do
  grep -q "^  $command " <<<"$out" || fail "./run --help does not explain $command"
done
"$ROOT/run" >/dev/null 2>&1; status=$?
[ "$status" -eq 2 ] || fail "./run without a command: exit status $status, expected 2"
err=$("$ROOT/run" frobnicate 2>&1 >/dev/null); status=$?
[ "$status" -eq 2 ] || fail "./run frobnicate: exit status $status, expected 2"
[ "$(head -1 <<<"$err")" = './run: unknown command "frobnicate"' ] || fail "./run frobnicate said: $err"

# Every command refuses what it does not take, before it builds anything: the command
# line, then the first line it must print on stderr (the exit status is 2 for all).
refusals=(
  "build extra|./run build: unexpected argument \"extra\" (build takes none)"
  "demo extra|./run demo: unexpected argument \"extra\" (demo takes none)"
  "bench --rounds 3|./run bench: unexpected argument \"--rounds\" (bench takes none)"
  "package zip|./run package: unexpected argument \"zip\" (package takes none)"
  "--help build|./run --help: unexpected argument \"build\" (--help takes none)"
  "test extra|./run test: unexpected argument \"extra\" (not a ctest option that ./run test passes on)"
  "test -R Phonectl --frobnicate|./run test: unexpected argument \"--frobnicate\" (not a ctest option that ./run test passes on)"
  "test -R|./run test: -R needs a value"
  "fuzz --seed|./run fuzz: --seed needs a value"
  "fuzz --replay name|./run fuzz: --replay needs 2 values"
  "fuzz --seed 7 extra|./run fuzz: unexpected argument \"extra\" (the fuzzers take --seed N, --replies N, --replay NAME SEED)"
)
# A command line that is not refused finds a cmake and a ctest that fail at once, rather
# than building a tree.
stubs=$(mktemp -d)
for tool in cmake ctest; do printf '#!/bin/sh\necho "%s must not run" >&2\nexit 99\n' "$tool" >"$stubs/$tool"; done
chmod +x "$stubs"/*
for refusal in "${refusals[@]}"; do
  read -r -a words <<<"${refusal%%|*}"
  err=$(PATH=$stubs:$PATH BUILD_DIR=$stubs/build "$ROOT/run" "${words[@]}" 2>&1 >/dev/null); status=$?
  [ "$status" -eq 2 ] || fail "./run ${refusal%%|*}: exit status $status, expected 2"
  [ "$(head -1 <<<"$err")" = "${refusal#*|}" ] || fail "./run ${refusal%%|*} said: $err"
done
rm -rf "$stubs"

export WINESERVER=/usr/lib/wine/wineserver
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix
mkdir -p "$WINEPREFIX"
# Whether a server runs for the prefix: "-p" starts one only when none does.
server_running() {
  if "$WINESERVER" -p 2>/dev/null; then
    "$WINESERVER" -k >/dev/null 2>&1
    "$WINESERVER" -w
    return 1
  fi
  return 0
}

# A server the user started is used and left running.
"$WINESERVER" -p
(. "$ROOT/cmake/wine-prefix.sh"; start_wine_server; [ "$WINE_SERVER_STARTED" = 0 ] || exit 1) ||
  fail "start_wine_server claimed a server it did not start"
server_running || fail "the run stopped a Wine server it had not started"
"$WINESERVER" -k >/dev/null 2>&1
"$WINESERVER" -w

# A server the run started is stopped when it ends.
(. "$ROOT/cmake/wine-prefix.sh"; start_wine_server; [ "$WINE_SERVER_STARTED" = 1 ] || exit 1) ||
  fail "start_wine_server did not start a server"
"$WINESERVER" -w
server_running && fail "the run left the Wine server it had started running"

rm -rf "$scratch"
[ "$failures" -eq 0 ] && echo "run script: every check passed"
exit "$failures"
