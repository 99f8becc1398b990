#!/usr/bin/env bash
# A script reads battery and call state from phonectl (phone_state.sh, written as users
# write such scripts: grep and awk on the readable lines, jq on the JSON) and gets the
# same answer from both forms, on both platforms, with nothing to strip (no CR). Also
# the issue's own example: `awk '{print $NF}'` of the battery level compares equal to 82.
#   script_reads_values_test.sh BIN SOURCE_DIR
set -u
BIN=$1
HERE=$2
PHONECTL=$BIN/phonectl
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/world.txt" <<'WORLD'
[phone DX100]
platform = 0x2000020
connection = media=4
battery = 82,1
call = id=2 type=0 state=4 detail=0 attribute=0 numbertype=1 number=+4930111
[phone Z7100]
platform = 0x1000001
connection = media=2
call = id=3 type=0 state=3 detail=0 attribute=0 numbertype=1 number=+35840111
WORLD
export SIMPHONE_WORLD="Z:${work//\//\\}\\world.txt"
/usr/lib/wine/wine64 "$BIN/sim/siminstall.exe" >/dev/null || fail "siminstall failed"

lvl=$("$PHONECTL" battery --serial DX100 | awk '/^battery level:/ {print $NF}')
[ "$lvl" = 82 ] || fail "the battery level read with awk is \"$lvl\" ($(od -c <<<"$lvl" | head -1))"
for stream in out err; do
  if [ "$stream" = out ]; then text=$("$PHONECTL" status --serial DX100 2 2>/dev/null); else
    text=$("$PHONECTL" battery --serial Z7100 2>&1 >/dev/null); fi
  if grep -q $'\r' <<<"$text"; then fail "a CR in phonectl's std$stream: $(od -c <<<"$text" | head -3)"; fi
done

check() {
  local serial=$1 call=$2 expected=$3 form got
  for form in text json; do
    got=$(bash "$HERE/phone_state.sh" "$PHONECTL" "$form" "$serial" "$call") || fail "$serial, $form: the script failed"
    [ "$got" = "$expected" ] || fail "$serial, $form: the script printed \"$got\", expected \"$expected\""
  done
}
check DX100 2 "battery=82 charging=charging call=2 state=held"
# A DXIF phone asked about another call reports its own: the script sees that in both forms.
check DX100 5 "battery=82 charging=charging call=5 state=other-call-2"
check Z7100 3 "battery=none charging=none call=3 state=active"

[ "$failures" -eq 0 ] && echo "a script reads the same values from the text and the JSON: every check passed"
exit "$failures"
