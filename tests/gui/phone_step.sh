# The phone's side of the window program's test: the shared phone, the phone service
# (simphonesvc.exe) that every program of the Wine prefix uses while it runs, driven from
# its console (phonectl's "phone" commands) as the network and the far end would. Sourced
# by phone_window_test.sh, which sets WINE, build, out and world (the world file's Windows
# path) first.
#
# The console's answers are read as JSON (--json), each value by its key wherever the
# object holds it (jq), never by its place in the text. The keys read: "exit_status" of
# every run, "call_id" of a ring, and of "phone calls" the array "calls" of objects with
# "call" (the identifier) and "state" (the state's number).

phone_serial=990001000000042

# console ARGS...: runs phonectl with ARGS and --json; its JSON object on stdout, its
# stderr appended to console.log. The service that "phone start" leaves running keeps
# this stderr open, so it goes to a file, never to a pipe that someone waits on.
console() {
  echo "phonectl $*" >>"$out/console.log"
  "$WINE" "$build/bin/phonectl.exe" --json "$@" 2>>"$out/console.log" | tr -d '\r' | tee -a "$out/console.log"
}

# json_value KEY: the first value named KEY in the JSON object on stdin, at any depth.
json_value() { jq -r --arg key "$1" 'first(.. | objects | select(has($key)) | .[$key]) // empty'; }

# console_ok ARGS...: runs the console command; fails unless it says exit status 0. The
# answer is left in $answer.
console_ok() {
  answer=$(console "$@") || true
  [ "$(json_value exit_status <<<"$answer")" = 0 ]
}

# phone_start / phone_stop: the phone service with the test's world, and its end.
phone_start() { console_ok phone start --world "$world"; }
phone_stop() { console_ok phone stop; }

# phone_ring NUMBER: the phone rings, a call from NUMBER; prints the call's identifier.
phone_ring() {
  console_ok phone ring --serial "$phone_serial" "$1" || return 1
  json_value call_id <<<"$answer"
}

# phone_hangup ID: the far end ends the call ID.
phone_hangup() { console_ok phone hangup --serial "$phone_serial" "$1"; }

# phone_log_change ID FIELDS: the phone changes its log entry ID (a change notice).
phone_log_change() { console_ok phone log change --serial "$phone_serial" "$1" "$2"; }

# phone_call_state ID: the state number the phone's call ID is in, "" when it has none.
phone_call_state() {
  console_ok phone calls --serial "$phone_serial" || return 1
  jq -r --argjson id "$1" \
    'first(.. | objects | select(has("calls")) | .calls | arrays | .[] | select(.call == $id) | .state) // empty' \
    <<<"$answer"
}

# phone_expect_call ID STATE: fails unless the phone reports call ID in state STATE (a
# number; "" for no such call).
phone_expect_call() {
  local state
  state=$(phone_call_state "$1") || return 1
  [ "$state" = "$2" ] || { echo "the phone reports call $1 in state '${state}', not '$2': $answer" >&2; return 1; }
}
