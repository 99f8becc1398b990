#!/usr/bin/env bash
# ./run stops with the cause when something it depends on fails:
#   - ./run bench with stand-in benchmark programs (bench_stand_in.cpp) that crash, end
#     with a non-zero status and print no row: the table of what was measured comes first,
#     then one line per failed program naming it and what went wrong, exit status 1; the
#     programs' output is in the detail file the table names, not on screen;
#   - a Wine prefix template that cannot be made (WINEARCH=win32 in the environment, which
#     a 64-bit Wine refuses): ./run stops with wineboot's complaint and leaves no prefix.
# A scratch BUILD_DIR with a stand-in release tree keeps the test to seconds.
#   failing_runs_test.sh <source folder> <test tree>
set -u
ROOT=$1
TREE=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
. "$ROOT/cmake/wine-prefix.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# ---- ./run bench with programs that fail ----
build=$scratch/build
make_wine_prefix "$build/wineprefixes/template" "$TREE/wineprefixes/template"
cmake -S "$ROOT/tests/run/stand_in_release" -B "$build/release" -G Ninja -DTEST_BIN="$TREE/bin" \
  -DSTAND_IN_BENCHMARKS=ON >/dev/null || { echo "FAIL: the stand-in release tree was not configured"; exit 1; }
BUILD_DIR=$build "$ROOT/run" bench >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" -eq 1 ] || fail "./run bench with failing programs: exit status $status, expected 1"
detail=$build/release/bench-detail.txt
# What each failed program gets: exactly one line on stderr, in the programs' order.
expected_errors=(
  "./run bench: bench_crashes crashed: wine: Unhandled page fault on write access to 0000000000000000 at address"
  "./run bench: bench_fails ended with exit status 3; its output is in $detail"
  "./run bench: bench_no_rows printed no row of the table; its output is in $detail"
)
mapfile -t errors < <(grep '^./run bench: ' "$scratch/err")
[ "${#errors[@]}" -eq 3 ] || fail "three failures expected on stderr, got: $(cat "$scratch/err")"
for i in 0 1 2; do
  case "${errors[$i]:-}" in
    "${expected_errors[$i]}"*) ;;
    *) fail "failure line $((i + 1)): got \"${errors[$i]:-}\", expected \"${expected_errors[$i]}...\"" ;;
  esac
done
# On screen: the build's lines, then the table first, and no line of any program's detail.
header=$(grep -n '^group  ' "$scratch/out" | head -1 | cut -d: -f1)
[ -n "$header" ] || fail "no table on screen: $(cat "$scratch/out")"
grep -q 'detail line of' "$scratch/out" && fail "a program's detail is on screen: $(cat "$scratch/out")"
grep -q "^Detail of every benchmark program, and the lines this table was made of: $detail\$" "$scratch/out" ||
  fail "the table does not name the detail file: $(cat "$scratch/out")"
for program in bench_rows bench_crashes bench_fails; do
  grep -q "^stand-in  *$program.exe " "$scratch/out" || fail "the table has no row of $program: $(cat "$scratch/out")"
done
for program in rows crashes fails no_rows; do
  grep -q "^== bench_$program (exit status " "$detail" || fail "the detail file has no output of bench_$program"
  grep -q "^detail line of bench_$program.exe" "$detail" || fail "the detail file lacks the detail of bench_$program"
done
grep -q '^Unhandled exception: page fault' "$detail" || fail "the detail file lacks the crash report"

# ---- A template that cannot be made ----
build=$scratch/no-template
cmake -S "$ROOT/tests/run/stand_in_release" -B "$build/release" -G Ninja -DTEST_BIN="$TREE/bin" >/dev/null ||
  { echo "FAIL: the second stand-in release tree was not configured"; exit 1; }
WINEARCH=win32 BUILD_DIR=$build "$ROOT/run" bench >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" -eq 1 ] || fail "./run bench without a template: exit status $status, expected 1"
grep -q "^cannot make the Wine prefix $build/wineprefixes/template: wineboot --init ended with exit status" \
  "$scratch/err" || fail "the template's failure is not named: $(cat "$scratch/err")"
grep -q "is a 32-bit installation, it cannot support 64-bit applications" "$scratch/err" ||
  fail "wineboot's own words are not shown: $(cat "$scratch/err")"
grep -q '^./run: stopped: ' "$scratch/err" || fail "./run does not say it stopped: $(cat "$scratch/err")"
leftovers=$(ls -d "$build"/wineprefixes/template* "$build"/release/wineprefix* 2>/dev/null | grep -v '\.lock$')
[ -z "$leftovers" ] || fail "half-made prefixes left: $leftovers"

[ "$failures" -eq 0 ] && echo "failing runs: every failure stopped the run with its cause"
exit "$failures"
