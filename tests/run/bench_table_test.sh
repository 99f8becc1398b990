#!/usr/bin/env bash
# The table of ./run bench (bench/support/table.awk) from rows as the benchmark programs
# print them: a row is over its goal only when most of its repetitions are, it shows its
# median repetition with the digits that tell the ratio from the goal, no line is wider
# than 120 characters, and it refuses a floor without a description and a ratio under 0.5
# without a note.
#   bench_table_test.sh <source folder>
set -u
TABLE=$1/bench/support/table.awk
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
row() { printf 'ROW\t%s\t%s\tus\t1.25\t%s\t%s\t%s\r\n' "$@"; }

rows=$(
  printf 'some detail line of a benchmark\n'
  row call "over in one repetition of three" bare "9,1,1.2" "1,1,1"
  row call "over in two repetitions of three" bare "1.3,1.26,1" "1,1,1"
  row call "just over" bare "1.2503" "1"
  row call "just under" bare "1.2497" "1"
  row call "far under, explained" bare "0.2" "1"
  printf 'FLOOR\tbare\tthe same work without the library\n'
  printf 'NOTE\tfar under, explained\tthe floor does more than the figure here\n'
)
out=$(awk -f "$TABLE" <<<"$rows"); status=$?
[ "$status" -eq 0 ] || fail "a complete table: exit status $status: $out"
line_of() { grep -- "$1" <<<"$out" | head -1; }
case "$(line_of "over in one repetition")" in *" 1.200 us "*" 1.200 "*" 1/3 ok "*) ;; *) fail "one of three over: $(line_of "over in one")" ;; esac
case "$(line_of "over in two repetitions")" in *" 1.260 us "*" 1.260 "*" 2/3 OVER "*) ;; *) fail "two of three over: $(line_of "over in two")" ;; esac
case "$(line_of "just over")" in *" 1.2503 "*"OVER"*) ;; *) fail "a ratio of 1.2503: $(line_of "just over")" ;; esac
case "$(line_of "just under")" in *" 1.2497 "*" ok "*) ;; *) fail "a ratio of 1.2497: $(line_of "just under")" ;; esac
grep -q '^5 rows: 3 within the goal, 2 over it' <<<"$out" || fail "the summary line: $out"
grep -q '\[1\] bare: the same work without the library' <<<"$out" || fail "the legend: $out"
grep -q 'far under, explained: the floor does more than the figure here' <<<"$out" || fail "the note: $out"
grep -q 'some detail line' <<<"$out" && fail "the table shows a detail line"
wide=$(awk 'length($0) > 120' <<<"$out")
[ -z "$wide" ] || fail "lines wider than 120 characters: $wide"

out=$(printf '%s\n' "$(row call "far under" bare "0.2" "1")" "$(printf 'FLOOR\tbare\tx')" | awk -f "$TABLE"); status=$?
[ "$status" -eq 1 ] || fail "a ratio under 0.5 without a note: exit status $status"
grep -q 'table: "far under": a ratio under 0.5 with no note' <<<"$out" || fail "a ratio under 0.5 without a note: $out"
out=$(row call "unexplained" other "1" "1" | awk -f "$TABLE"); status=$?
[ "$status" -eq 1 ] || fail "a floor without a description: exit status $status"
grep -q 'table: the floor "other" is not explained' <<<"$out" || fail "a floor without a description: $out"
out=$(row call "a name much too long for the table, going on and on and on and on and on and on" x 1 1 |
      cat - <(printf 'FLOOR\tx\ty\n') | awk -f "$TABLE"); status=$?
[ "$status" -eq 1 ] || fail "a line wider than 120 characters: exit status $status"
out=$(printf 'nothing measured\n' | awk -f "$TABLE"); status=$?
[ "$status" -eq 1 ] || fail "no rows: exit status $status"

[ "$failures" -eq 0 ] && echo "bench table: every check passed"
exit "$failures"
