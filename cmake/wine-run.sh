#!/usr/bin/env bash
# Runs a Windows program under Wine (CTest's emulator for the test programs and tools).
#   - A CTest test (PHONEAPI_TEST_PREFIX in its environment) first takes a prefix of the
#     test pool (wine-test-prefix.sh), which runs this again inside it.
#   - Otherwise WINEPREFIX from the environment wins; else the nearest ancestor of the
#     current directory that holds CMakeCache.txt supplies <build>/wineprefix.
# The prefix is made when missing (a copy of the tree's template, see wine-prefix.sh) and
# served by a running Wine server, so the program starts in tens of milliseconds.
set -e
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ -n "${PHONEAPI_TEST_PREFIX:-}" ]; then
  exec "$here/wine-test-prefix.sh" "$here/wine-run.sh" "$@"
fi
tree=$PWD
while [ "$tree" != / ] && [ ! -f "$tree/CMakeCache.txt" ]; do tree=$(dirname "$tree"); done
if [ -z "${WINEPREFIX:-}" ]; then
  [ -f "$tree/CMakeCache.txt" ] || { echo "wine-run: no build tree above $PWD; set WINEPREFIX" >&2; exit 2; }
  export WINEPREFIX=$tree/wineprefix
fi
export WINEDEBUG=${WINEDEBUG:--all}
# Freed system strings are not cached, so tests that count string allocations see every
# leak and double free.
export OANOCACHE=${OANOCACHE:-1}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
. "$here/wine-prefix.sh"
template=${PHONEAPI_PREFIX_TEMPLATE:-}
[ -n "$template" ] || [ ! -f "$tree/CMakeCache.txt" ] || template=$tree/wineprefixes/template
make_wine_prefix "$WINEPREFIX" "$template"
serve_wine_prefix "$WINEPREFIX"
if [ -z "${PHONEAPI_RESTART_SILENT_FAILURE:-}" ]; then
  exec "$WINE" "$@"
fi
# Under heavy load Wine now and then fails to start a process: it ends at once with an
# error and has printed nothing. Every program CTest runs prints before it can fail (a
# test program its first line, a tool its usage), so such an end is started again, twice at
# most; its output is passed on when it ends.
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  rc=0
  "$WINE" "$@" >"$out" 2>"$err" || rc=$?
  if [ "$rc" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ] && [ "$attempt" -lt 3 ]; then
    echo "wine-run: $1 ended with $rc before printing anything; starting it again" >&2
    continue
  fi
  break
done
cat "$out"
cat "$err" >&2
# When Wine's debugger cannot attach to a program that crashed (it crashes itself on a
# corrupt heap, or the program is already ending), the program ends with status 0 and only
# Wine's report of the crash remains. A test program's own crash guard (crash_guard.h)
# ends it first; this catches any other program.
if [ "$rc" -eq 0 ] && grep -q -e '^wine: Unhandled' -e '^winedbg: Internal crash' "$out" "$err"; then
  echo "wine-run: $1 crashed (see Wine's report above) although it ended with status 0" >&2
  rc=3
fi
exit "$rc"
