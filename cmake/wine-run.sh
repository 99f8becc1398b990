#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix of the build tree it belongs to.
# WINEPREFIX from the environment wins; otherwise the nearest ancestor of the current
# directory that holds CMakeCache.txt supplies <build>/wineprefix.
set -e
if [ -z "${WINEPREFIX:-}" ]; then
  dir=$PWD
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ -f "$dir/CMakeCache.txt" ] || { echo "wine-run: no build tree above $PWD; set WINEPREFIX" >&2; exit 2; }
  export WINEPREFIX=$dir/wineprefix
fi
export WINEDEBUG=${WINEDEBUG:--all}
# Freed system strings are not cached, so tests that count string allocations see every
# leak and double free.
export OANOCACHE=${OANOCACHE:-1}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec /usr/lib/wine/wine64 "$@"
