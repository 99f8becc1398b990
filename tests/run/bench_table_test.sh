#!/usr/bin/env bash
# The table of ./run bench (bench/support/table.awk) from rows as the benchmark programs
# print them: a row is over its goal only when most of its repetitions are, it shows its
# median repetition with the digits that tell the ratio from the goal, the goal most rows
# share stands once in the header and a row with a goal of its own is judged by it and
# shows it, the summary and the detail file's name follow the table, no line is wider
# than 120 characters, and it refuses a floor without a description and a ratio under 0.5
# without a note.
#   bench_table_test.sh <source folder>
set -u
TABLE=$1/bench/support/table.awk
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
row() { printf 'ROW\t%s\t%s\tus\t1.25\t%s\t%s\t%s\r\n' "$@"; }
# A row with a goal of its own: goal, group, benchmark, floor key, figures, floors.
goal_row() { printf 'ROW\t%s\t%s\tus\t%s\t%s\t%s\t%s\n' "$2" "$3" "$1" "$4" "$5" "$6"; }

rows=$(
  printf 'some detail line of a benchmark\n'
  row call "over in one repetition of three" bare "9,1,1.2" "1,1,1"
  row call "over in two repetitions of three" bare "1.3,1.26,1" "1,1,1"
  row call "just over" bare "1.2503" "1"
  row call "just under" bare "1.2497" "1"
  row call "far under, explained" bare "0.2" "1"
  goal_row 1.50 log "growth within its own goal" "smaller" "1.4,1.45,1.6" "1,1,1"
  goal_row 1.50 log "growth over its own goal" "smaller" "1.6,1.55,1.4" "1,1,1"
  goal_row 1.00 log "a budget kept" "budget" "0.9,1.2,0.95" "1,1,1"
  printf 'FLOOR\tbare\tthe same work without the library\n'
  printf 'FLOOR\tsmaller\tthe same at a tenth of the size\n'
  printf 'FLOOR\tbudget\twhat the work may cost\n'
  printf 'NOTE\tfar under, explained\tthe floor does more than the figure here\n'
)
out=$(awk -v detail=build/release/bench-detail.txt -f "$TABLE" <<<"$rows"); status=$?
[ "$status" -eq 0 ] || fail "a complete table: exit status $status: $out"
line_of() { grep -- "$1" <<<"$out" | head -1; }
case "$(line_of "over in one repetition")" in *" 1.200 us "*" 1.200 "*" 1/3 ok "*) ;; *) fail "one of three over: $(line_of "over in one")" ;; esac
case "$(line_of "over in two repetitions")" in *" 1.260 us "*" 1.260 "*" 2/3 OVER "*) ;; *) fail "two of three over: $(line_of "over in two")" ;; esac
case "$(line_of "just over")" in *" 1.2503 "*"OVER"*) ;; *) fail "a ratio of 1.2503: $(line_of "just over")" ;; esac
case "$(line_of "just under")" in *" 1.2497 "*" ok "*) ;; *) fail "a ratio of 1.2497: $(line_of "just under")" ;; esac
case "$(line_of "growth within")" in *" 1.450 (goal 1.50) "*" 1/3 ok "*) ;; *) fail "a goal of 1.5: $(line_of "growth within")" ;; esac
case "$(line_of "growth over")" in *" 1.550 (goal 1.50) "*" 2/3 OVER "*) ;; *) fail "over a goal of 1.5: $(line_of "growth over")" ;; esac
case "$(line_of "a budget kept")" in *" 0.950 (goal 1.00) "*" 1/3 ok "*) ;; *) fail "a goal of 1: $(line_of "a budget kept")" ;; esac
# The goal most rows share is in the header line only.
case "$(head -1 <<<"$out")" in "group "*" benchmark "*" figure "*" floor "*" ratio (goal 1.25)  over "*" legend") ;;
  *) fail "the header line: $(head -1 <<<"$out")" ;; esac
grep '^call ' <<<"$out" | grep -q 'goal' && fail "a row repeats the common goal: $out"
# The summary and the detail file's name right under the table.
summary=$(awk 'NF == 0 { found = 1; next } found { print; exit }' <<<"$out")
[ "$summary" = "8 rows: 5 within their goal, 3 over it (a row is over when it is over in most of its repetitions;" ] ||
  fail "the summary line: $summary"
grep -q '^Detail of every benchmark program, and the lines this table was made of: build/release/bench-detail.txt$' \
  <<<"$out" || fail "the detail file is not named: $out"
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
# The header's goal is the one most rows have.
out=$(printf '%s\n' "$(goal_row 1.50 log a k 1 1)" "$(goal_row 1.50 log b k 1 1)" "$(row call c k 1 1)" \
  "$(printf 'FLOOR\tk\tx')" | awk -f "$TABLE")
grep -q 'ratio (goal 1.50)' <<<"$(head -1 <<<"$out")" || fail "the header's goal is the most common one: $out"
[ "$(grep -c '(goal 1.25)' <<<"$out")" -eq 1 ] || fail "the row with the other goal shows it: $out"
out=$(printf 'nothing measured\n' | awk -f "$TABLE"); status=$?
[ "$status" -eq 1 ] || fail "no rows: exit status $status"

[ "$failures" -eq 0 ] && echo "bench table: every check passed"
exit "$failures"
