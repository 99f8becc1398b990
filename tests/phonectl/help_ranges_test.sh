#!/usr/bin/env bash
# Every number a command takes is refused outside its range in the words its help shows:
# for each command of "phonectl --json --help", each number option and operand whose help
# gives "values", a negative number must be refused (exit status 2) with a message that
# ends in "give " and exactly those values.
#   help_ranges_test.sh BIN
set -u
PHONECTL=$1/phonectl
failures=0
checked=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The first number of a range's words: a value the range takes ("1 to 4" -> 1, "any (1), ..." -> 1).
first_value() { grep -oE '[0-9]+' <<<"$1" | head -1; }

# Runs the command line and checks its refusal of "-1" for `what`.
expect_refusal() {
  local what=$1 values=$2
  shift 2
  local err status
  err=$("$PHONECTL" "$@" 2>&1 >/dev/null)
  status=$?
  checked=$((checked + 1))
  [ "$status" -eq 2 ] || fail "phonectl $*: exit status $status, expected 2"
  [ "$(head -1 <<<"$err")" = "phonectl: $what: \"-1\" is negative; give $values" ] ||
    fail "phonectl $*: said \"$(head -1 <<<"$err")\"; its help gives \"values: $values\""
}

mapfile -t commands < <("$PHONECTL" --json --help | jq -r '.help.families[].commands[].name')
[ "${#commands[@]}" -gt 20 ] || fail "phonectl --json --help lists ${#commands[@]} commands"
for command in "${commands[@]}"; do
  read -r -a words <<<"$command"
  help=$("$PHONECTL" --json help "${words[@]}")
  phone=()
  jq -e '.help.options[] | select(.name == "--serial")' <<<"$help" >/dev/null && phone=(--serial DX100)
  while IFS=$'\t' read -r option values; do
    expect_refusal "$option" "$values" "${words[@]}" "${phone[@]}" "$option" -1
  done < <(jq -r '.help.options[] | select(.values != null) | [.name, .values] | @tsv' <<<"$help")
  count=$(jq '.help.operands | length' <<<"$help")
  for ((target = 0; target < count; target++)); do
    target_values=$(jq -r ".help.operands[$target].values" <<<"$help")
    [ "$target_values" = null ] && continue
    operands=()
    for ((i = 0; i < count; i++)); do
      values=$(jq -r ".help.operands[$i].values" <<<"$help")
      if [ "$i" -eq "$target" ]; then operands+=(-1);
      elif [ "$values" = null ]; then operands+=(text);
      else operands+=("$(first_value "$values")"); fi
    done
    expect_refusal "$(jq -r ".help.operands[$target].name" <<<"$help")" "$target_values" \
      "${words[@]}" "${phone[@]}" -- "${operands[@]}"
  done
done
[ "$checked" -gt 20 ] || fail "only $checked values were checked"
[ "$failures" -eq 0 ] && echo "the ranges of $checked values: every refusal gives the values the help shows"
exit "$failures"
