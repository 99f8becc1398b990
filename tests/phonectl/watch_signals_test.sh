#!/usr/bin/env bash
# watch ended the ways a watch is ended on Linux: Ctrl-C typed in a real terminal (a tmux
# pane running an interactive shell), the terminal closed (its shell passes SIGHUP on to
# the watch), SIGTERM to the watch (a supervisor) and to its whole process group (as
# `timeout` sends it), and SIGINT or SIGTERM from a script that started the watch with
# "&". Every time the watch must hang up the call it placed, unregister, close, print its
# report (the closing JSON object too) and end with the exit status of what ended it: 130
# SIGINT, 143 SIGTERM, 129 SIGHUP. The phone lives in the phone service, so that what the
# watch left behind is seen from outside: afterwards the phone has no call and the service
# no program. Ctrl-Break takes the Ctrl-C path in phonectl, but Wine here offers no way to
# send it (GenerateConsoleCtrlEvent fails without a console window).
#   watch_signals_test.sh BIN
set -u
BIN=$1
PHONECTL=$BIN/phonectl
WINE=/usr/lib/wine/wine64
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
# Each terminal has a tmux server of its own (a socket per row), so that one that is
# still ending never meets the next.
terminals=0
terminal="tmux -S $work/tmux.0.sock"
cleanup() {
  local socket
  for socket in "$work"/tmux.*.sock; do [ -e "$socket" ] && tmux -S "$socket" kill-server >/dev/null 2>&1; done
  "$PHONECTL" phone stop >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
# Phones without a scenario, so that nothing but the test's own steps happens.
cat >"$work/world.txt" <<'WORLD'
[phone DX100]
platform = 0x2000020
connection = media=4 text1="USB"
[phone Z7100]
platform = 0x1000001
connection = media=2 text1="Bluetooth"
WORLD
"$WINE" "$BIN/sim/siminstall.exe" >/dev/null || fail "siminstall failed"
"$PHONECTL" phone stop >/dev/null 2>&1  # one left behind by an earlier run cut short
"$PHONECTL" phone start --world "Z:${work//\//\\}\\world.txt" >/dev/null || fail "the phone service did not start"

# Waits (bounded) until the file holds the text.
wait_for() {
  local text=$1 file=$2 i
  for i in $(seq 1 300); do grep -qF -- "$text" "$file" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

# Waits (bounded) until the terminal's shell wrote the watch's exit status.
wait_for_status() {
  local i
  for i in $(seq 1 300); do [ -s "$work/status" ] && return 0; sleep 0.1; done
  return 1
}

# The watch's output with its times masked.
masked() { sed -E 's/^\[ *[0-9]+\.[0-9]{3} s\]/[t]/; s/"time_ms":[0-9]+/"time_ms":0/' "$1"; }

# Starts the watch in a terminal of its own: an interactive shell in a tmux pane types
# the command, with stdout and stderr into files and the exit status after it.
in_terminal() {
  rm -f "$work/out" "$work/err" "$work/status"
  $terminal kill-server >/dev/null 2>&1
  terminals=$((terminals + 1))
  terminal="tmux -S $work/tmux.$terminals.sock"
  local line
  line="$(printf '%q ' "$PHONECTL" "$@")>$work/out 2>$work/err; echo \$? >$work/status"
  $terminal new-session -d -s watch -x 200 -y 50 "env HISTFILE=/dev/null bash --norc --noprofile -i" ||
    fail "tmux could not open a terminal for: $*"
  $terminal send-keys -t watch "$line" Enter
}

# The launcher the terminal's shell runs in the foreground.
watch_in_terminal() { ps -o pid= --ppid "$($terminal display -p -t watch '#{pane_pid}')" | tr -d ' '; }

# Checks what the watch printed and how it ended, then that the phone has no call left
# and no program is connected to the service any more (each waited for, bounded).
check() {
  local what=$1 status=$2 expected=$3
  [ "$status" = "$4" ] || fail "$what: exit status $status, expected $4"
  local got
  got=$(masked "$work/out")
  [ "$got" = "$expected" ] || fail "$what: printed
$got
expected
$expected"
  [ ! -s "$work/err" ] || fail "$what: wrote to stderr: $(cat "$work/err")"
  if grep -q $'\r' "$work/out"; then fail "$what: CR in its output"; fi
  local i calls programs
  for i in $(seq 1 100); do
    calls=$("$PHONECTL" phone calls --json --serial DX100 | jq .values.count)
    calls=$((calls + $("$PHONECTL" phone calls --json --serial Z7100 | jq .values.count)))
    programs=$("$PHONECTL" phone status --json | jq .values.programs)
    [ "$calls" = 0 ] && [ "$programs" = 0 ] && return
    sleep 0.1
  done
  fail "$what: the phone service still has $calls call(s) and $programs program(s)"
}

readable="[t] watching until interrupted (Ctrl-C)
[t] log notices of the phone's event log are printed too
[t] dial +4930555: call 1: RC_OK (0x00000000), phone's status 0x00000000
[t] BY: ending the watch
[t] hang up call 1: RC_OK (0x00000000), phone's status 0x00000000
call notifications:  0"
# The JSON lines of a watch of PHONE with --seconds SECONDS ("null" without) that dialled.
json_lines() {
  local phone=$1 media=$2 seconds=$3 by=$4 status=$5
  cat <<JSON
{"event":"watching","time_ms":0,"serial":"$phone","seconds":$seconds}
{"event":"log_watching","time_ms":0}
{"event":"dial","time_ms":0,"number":"+4930555","call_id":1,"result":"0x00000000","result_name":"RC_OK","status":0}
{"event":"interrupted","time_ms":0,"by":"$by"}
{"event":"hangup","time_ms":0,"call_id":1,"result":"0x00000000","result_name":"RC_OK","status":0}
{"command":"watch","exit_status":$status,"serial":"$phone","media_requested":1,"media":$media,"handle_opened":true,"values":{"call_notifications":0},"result":{"code":"0x00000000","name":"RC_OK","meaning":"success","call":"CCAPI_RegisterNotifyIF"},"interrupted":"$by"}
JSON
}

# Ctrl-C typed in the terminal: SIGINT to the foreground job, the launcher and Wine.
in_terminal watch --serial DX100 --dial +4930555
wait_for "dial +4930555" "$work/out" || fail "Ctrl-C: the watch did not dial: $(cat "$work/out" "$work/err")"
$terminal send-keys -t watch C-c
wait_for_status
check "Ctrl-C in a terminal" "$(cat "$work/status" 2>/dev/null)" "${readable/BY/Ctrl-C}" 130

in_terminal --json watch --serial Z7100 --seconds 60 --dial +4930555 --answer
wait_for '"event":"dial"' "$work/out" || fail "Ctrl-C, JSON: the watch did not dial: $(cat "$work/out" "$work/err")"
$terminal send-keys -t watch C-c
wait_for_status
check "Ctrl-C in a terminal, JSON" "$(cat "$work/status" 2>/dev/null)" "$(json_lines Z7100 2 60 Ctrl-C 130)" 130

# The terminal closes: its shell gets SIGHUP and passes it to its jobs, then ends, so the
# exit status is the report's.
in_terminal --json watch --serial DX100 --dial +4930555
wait_for '"event":"dial"' "$work/out" || fail "SIGHUP: the watch did not dial: $(cat "$work/out" "$work/err")"
$terminal kill-server
wait_for '"command":"watch"' "$work/out" || fail "SIGHUP: no report after the terminal closed: $(cat "$work/out")"
check "the terminal closed (SIGHUP)" 129 "$(json_lines DX100 4 null SIGHUP 129)" 129

# SIGTERM from a supervisor to the watch it runs in the terminal.
in_terminal watch --serial Z7100 --dial +4930555
wait_for "dial +4930555" "$work/out" || fail "SIGTERM: the watch did not dial: $(cat "$work/out" "$work/err")"
kill -TERM "$(watch_in_terminal)"
wait_for_status
check "SIGTERM to the watch" "$(cat "$work/status" 2>/dev/null)" "${readable/BY/SIGTERM}" 143

# SIGTERM to the watch's whole process group, as `timeout` sends it: Wine would end at
# once, so the launcher starts it with SIGTERM ignored and passes the signal on itself.
in_terminal --json watch --serial DX100 --dial +4930555
wait_for '"event":"dial"' "$work/out" || fail "SIGTERM to the group: the watch did not dial: $(cat "$work/out")"
kill -TERM -- "-$(ps -o pgid= -p "$(watch_in_terminal)" | tr -d ' ')"
wait_for_status
check "SIGTERM to the process group" "$(cat "$work/status" 2>/dev/null)" "$(json_lines DX100 4 null SIGTERM 143)" 143
$terminal kill-server >/dev/null 2>&1

# A script that started the watch with "&" (so with SIGINT ignored, as a shell does) and
# stops it with SIGINT, or with kill's default SIGTERM.
# (--seconds has no limit of its own: an interrupt ends even the longest watch.)
"$PHONECTL" watch --serial DX100 --seconds 4294967295 --dial +4930555 >"$work/out" 2>"$work/err" &
pid=$!
wait_for "dial +4930555" "$work/out" || fail "SIGINT from a script: the watch did not dial: $(cat "$work/out")"
kill -INT "$pid"
wait "$pid"
status=$?
longest=${readable/BY/Ctrl-C}
check "SIGINT from a script" "$status" "[t] watching for 4294967295 s; Ctrl-C ends it sooner${longest#*\)}" 130

"$PHONECTL" --json watch --serial Z7100 --dial +4930555 >"$work/out" 2>"$work/err" &
pid=$!
wait_for '"event":"dial"' "$work/out" || fail "SIGTERM from a script: the watch did not dial: $(cat "$work/out")"
kill "$pid"
wait "$pid"
check "SIGTERM from a script" $? "$(json_lines Z7100 2 null SIGTERM 143)" 143

# The launcher's note alone, as when the SIGINT that follows it is lost (a terminal that
# closed takes the console Wine turns the SIGINT into a Ctrl-C through): the watch finds
# the signal's name in the file by itself and ends the same way.
note=$work/signal-note
: >"$note"
PHONECTL_SIGNAL_FILE="Z:${note//\//\\}" \
  "$WINE" "$BIN/phonectl.exe" --json watch --serial DX100 --dial +4930555 >"$work/out" 2>"$work/err" &
pid=$!
wait_for '"event":"dial"' "$work/out" || fail "the note alone: the watch did not dial: $(cat "$work/out")"
printf SIGHUP >"$note"
for i in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  fail "the launcher's note alone: the watch did not end within 30 s"
  kill -KILL "$pid"
fi
wait "$pid"
check "the launcher's note alone" $? "$(json_lines DX100 4 null SIGHUP 129)" 129

[ "$failures" -eq 0 ] && echo "watch and its signals: every check passed"
exit "$failures"
