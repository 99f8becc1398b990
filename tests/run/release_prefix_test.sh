#!/usr/bin/env bash
# ./run bench and ./run package run their Windows programs in the release tree's own
# prefix: afterwards the test tree's registry is as it was, and the release tree's holds
# what the benchmark wrote (the simulator of the release tree). A scratch BUILD_DIR with
# a stand-in release tree (stand_in_release/) keeps the test to seconds; its prefixes are
# copies of the test tree's template.
#   release_prefix_test.sh <source folder> <test tree>
set -u
ROOT=$1
TREE=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
. "$ROOT/cmake/wine-prefix.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build
make_wine_prefix "$build/wineprefixes/template" "$TREE/wineprefixes/template"
make_wine_prefix "$build/wineprefix" "$build/wineprefixes/template"
cmake -S "$ROOT/tests/run/stand_in_release" -B "$build/release" -G Ninja -DTEST_BIN="$TREE/bin" >/dev/null ||
  { echo "FAIL: the stand-in release tree was not configured"; exit 1; }

# The registry's key of the service libraries' paths, as the prefix keeps it on disk.
registry_key() { sed -n '/^\[Software\\\\Tandemy\\\\API\]/,/^$/p' "$1/system.reg" 2>/dev/null | grep '^"'; }
before=$(registry_key "$build/wineprefix")

for command in bench package; do
  status=0
  out=$(BUILD_DIR=$build "$ROOT/run" $command 2>&1) || status=$?
  # The benchmark's figures are not what this test is about: on a loaded machine a ratio
  # may fall under the table's 0.5, which the table refuses; that alone is no failure here.
  if [ "$status" -ne 0 ] && [ "$command" = bench ] &&
     [ -z "$(printf '%s\n' "$out" | grep -i 'fail\|crash\|error\|cannot' | grep -v 'a ratio under 0.5 with no note')" ] &&
     printf '%s\n' "$out" | grep -q 'a ratio under 0.5 with no note'; then
    status=0
  fi
  [ "$status" -eq 0 ] || fail "./run $command: exit status $status: $out"
done
[ "$(registry_key "$build/wineprefix")" = "$before" ] ||
  fail "the test tree's registry changed: $(registry_key "$build/wineprefix")"
release_key=$(registry_key "$build/release/wineprefix")
case "$release_key" in
  *'"OVMAPI64"="Z:'*'\\release\\bin\\sim\\QenAPI64.dll"'*) ;;
  *) fail "the release tree's registry does not name its simulator: $release_key" ;;
esac
[ "$failures" -eq 0 ] && echo "release commands: the test tree's registry is untouched"
exit "$failures"
