#!/usr/bin/env bash
# watch ended by Ctrl-C, as a user in a Linux shell ends it: the shell sends SIGINT to the
# Wine process, which Wine hands to the program as a console Ctrl-C. The watch must hang
# up the call it placed, unregister, close, print its report (the closing JSON object
# too) and exit with status 130. (Ctrl-Break takes the same path in phonectl; Wine here
# offers no way to send it: GenerateConsoleCtrlEvent fails without a console window.)
# Each row: the arguments, the output line to wait for before the interrupt, and the whole
# expected output with watch's times masked.
set -u
BIN=$1
PHONECTL=$BIN/phonectl
WINE=/usr/lib/wine/wine64
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Phones without a scenario, so that nothing but the test's own steps happens.
cat >"$work/world.txt" <<'WORLD'
[phone DX100]
platform = 0x2000020
connection = media=4 text1="USB"
[phone Z7100]
platform = 0x1000001
connection = media=2 text1="Bluetooth"
WORLD
export SIMPHONE_WORLD="Z:${work//\//\\}\\world.txt"
"$WINE" "$BIN/sim/siminstall.exe" >/dev/null || fail "siminstall failed"

# Runs phonectl with the arguments in the background, sends SIGINT once `marker` is in its
# output, and compares exit status, stdout (times masked) and stderr; every wait is bounded.
interrupt_case() {
  local marker=$1 expected=$2
  shift 2
  "$PHONECTL" "$@" >"$work/out" 2>"$work/err" &
  local pid=$! i
  for i in $(seq 1 200); do grep -qF -- "$marker" "$work/out" && break; sleep 0.05; done
  grep -qF -- "$marker" "$work/out" || fail "$*: no \"$marker\" within 10 s: $(cat "$work/out" "$work/err")"
  kill -INT "$pid"
  for i in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$*: still running 10 s after SIGINT"
    kill -KILL "$pid"
  fi
  wait "$pid"
  local status=$?
  local got
  got=$(tr -d '\r' <"$work/out" | sed -E 's/^\[ *[0-9]+\.[0-9]{3} s\]/[t]/; s/"time_ms":[0-9]+/"time_ms":0/')
  [ "$status" -eq 130 ] || fail "$*: exit status $status, expected 130"
  [ "$got" = "$expected" ] || fail "$*: printed
$got
expected
$expected"
  [ ! -s "$work/err" ] || fail "$*: wrote to stderr: $(cat "$work/err")"
}

# No limit on --seconds: Ctrl-C ends even the longest watch, and the call is hung up.
interrupt_case "dial +4930555" "phone DX100, media 4 chosen (asked for 1)
[t] watching for 4294967295 s; Ctrl-C ends it sooner
[t] log notices of the phone's event log are printed too
[t] dial +4930555: call 1: RC_OK (0x00000000), phone's status 0x00000000
[t] Ctrl-C: ending the watch
[t] hang up call 1: RC_OK (0x00000000), phone's status 0x00000000
  call notifications  0
CCAPI_RegisterNotifyIF: RC_OK (0x00000000) success" \
  watch --serial DX100 --seconds 4294967295 --dial +4930555

interrupt_case '"event":"dial"' '{"event":"watching","time_ms":0,"serial":"Z7100","seconds":60}
{"event":"log_watching","time_ms":0}
{"event":"dial","time_ms":0,"number":"+4930555","call_id":1,"result":"0x00000000","result_name":"RC_OK","status":0}
{"event":"interrupted","time_ms":0,"by":"Ctrl-C"}
{"event":"hangup","time_ms":0,"call_id":1,"result":"0x00000000","result_name":"RC_OK","status":0}
{"command":"watch","exit_status":130,"serial":"Z7100","media_requested":1,"media":2,"handle_opened":true,"values":{"call_notifications":0},"result":{"code":"0x00000000","name":"RC_OK","meaning":"success","call":"CCAPI_RegisterNotifyIF"},"interrupted":"Ctrl-C"}' \
  --json watch --serial Z7100 --seconds 60 --dial +4930555 --answer

# Without a call placed there is nothing to hang up; the report still comes.
interrupt_case "log notices" "phone Z7100, media 2 chosen (asked for 1)
[t] watching for 60 s; Ctrl-C ends it sooner
[t] log notices of the phone's event log are printed too
[t] Ctrl-C: ending the watch
  call notifications  0
CCAPI_RegisterNotifyIF: RC_OK (0x00000000) success" \
  watch --serial Z7100 --seconds 60

[ "$failures" -eq 0 ] && echo "watch and Ctrl-C: every check passed"
exit "$failures"
