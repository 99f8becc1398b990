#!/usr/bin/env bash
# The demo: points this Wine prefix's registry at the simulated service libraries and
# runs phonectl against the phones of the simulator's default world: every device
# information read of the DXIF phone, a wallpaper and a ringing tone (as the simulated
# phone recorded them), the clean refusal of device information for the Z7 phone, and
# calls on both phones: one placed, the scenario's incoming call answered, its status
# read and both ended, with the notifications printed as they arrive. Last, two programs
# share one phone through the phone service: a watch in the background answers the call
# the console rings, and the far end ends it.
# Each step states the exit status it expects; the demo fails when one differs. Each
# step prints its command as a person pastes it into a shell (phonectl by its path from
# here, every word quoted as the shell needs) and runs exactly that text.
# Called by `./run demo` with the build tree, from the repository, inside a running Wine
# server for the tree's prefix (WINEPREFIX).
set -euo pipefail
BUILD_DIR=$1
BIN=$BUILD_DIR/bin
WINE=/usr/lib/wine/wine64
WORLD=$BIN/sim/default_world.txt
failures=0
. "$(dirname "$0")/shell_quote.sh"

# A path as typed from the current folder: relative below it, else in full.
shown_path() {
  case "$1" in
    "$PWD"/*) printf '%s' "${1#"$PWD"/}" ;;
    *) printf '%s' "$1" ;;
  esac
}
PHONECTL=$(shell_quote "$(shown_path "$BIN/phonectl")")

# The command line of a step: NAME=VALUE words first (the environment of the command),
# then the program (the word phonectl stands for the build's launcher), then its
# arguments, each quoted for a shell.
command_line() {
  local line="" word program_seen=0
  for word in "$@"; do
    if [ "$program_seen" = 0 ] && [[ "$word" =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; then
      line+="${word%%=*}=$(shell_quote "${word#*=}") "
    elif [ "$program_seen" = 0 ]; then
      program_seen=1
      if [ "$word" = phonectl ]; then line+="$PHONECTL "; else line+="$(shell_quote "$word") "; fi
    else
      line+="$(shell_quote "$word") "
    fi
  done
  printf '%s' "${line% }"
}

# Prints the step's command and runs that text; the exit status must be the first word.
expect() {
  local status=$1
  shift
  local line
  line=$(command_line "$@")
  echo
  echo "\$ $line"
  local got=0
  eval "$line" || got=$?
  if [ "$got" -ne "$status" ]; then
    echo "!! exit status $got, expected $status"
    failures=$((failures + 1))
  elif [ "$status" -ne 0 ]; then
    echo "(exit status $got, as expected)"
  fi
}

echo "PhoneAPI64 demo (build tree: $BUILD_DIR)"
echo "Every command below can be pasted into a shell in $PWD; phonectl is $(shown_path "$BIN/phonectl")"
echo "(export PATH=\"$(dirname "$BIN/phonectl")\":\$PATH puts it on the PATH)."
echo
echo "== Point the registry of the build's Wine prefix at the simulated service libraries"
expect 0 WINEPREFIX="${WINEPREFIX:-$BUILD_DIR/wineprefix}" WINEDEBUG=-all "$WINE" "$(shown_path "$BIN/sim/siminstall.exe")"

# Serial number of the first phone of the default world with the given platform value.
phone_of_platform() {
  awk -v want="$1" '
    /^\[phone / { serial = $2; sub(/\]$/, "", serial) }
    /^platform *=/ { value = $0; sub(/^platform *= */, "", value); if (tolower(value) == tolower(want)) { print serial; exit } }
  ' "$WORLD"
}

DXIF=$(phone_of_platform 0x2000020)
Z7=$(phone_of_platform 0x1000001)
echo
echo "== The phones of the simulated world, numbered as --phone N names them"
expect 0 phonectl devices

echo
echo "== Choosing the phone: --serial, --phone N, PHONECTL_SERIAL, or the only one attached"
expect 0 phonectl battery --phone 1
expect 0 PHONECTL_SERIAL="$DXIF" phonectl network
# Two phones and none named: refused, with their list.
expect 2 phonectl battery

echo
echo "== DXIF phone $DXIF (platform 0x2000020): device information"
for command in info platform battery network operator; do expect 0 phonectl "$command" --serial "$DXIF"; done
# --verbose adds the phone and connection, what the values mean and the result code.
expect 0 phonectl battery --serial "$DXIF" --verbose
expect 0 phonectl info --serial "$DXIF" --json

echo
echo "== DXIF phone $DXIF: device control"
expect 0 phonectl wallpaper --serial "$DXIF" 'C:\Pictures\Fjord at dusk.jpg'
expect 0 phonectl ringtone --serial "$DXIF" 2 'tones\bell.mid'
# A kind outside 1 to 4 is refused before anything reaches the phone.
expect 2 phonectl ringtone --serial "$DXIF" 5 'tones\bell.mid'

echo
echo "== Z7 phone $Z7 (platform 0x1000001): device information is not offered"
expect 1 phonectl info --serial "$Z7"
expect 1 phonectl platform --serial "$Z7"
expect 1 phonectl wallpaper --serial "$Z7" 'C:\Pictures\Fjord at dusk.jpg'

# The event log, newest first: the DXIF phone's in batches, the Z7 phone's merged from its
# three folders. Each phone's scenario changes a log entry a second after the first link
# opens, so a short watch shows the change notice the simulated phone raises.
for phone in "$DXIF" "$Z7"; do
  echo
  echo "== phone $phone: event log"
  expect 0 phonectl log --serial "$phone" --limit 8
  expect 0 phonectl watch --serial "$phone" --seconds 2
done
expect 0 phonectl log --serial "$Z7" --limit 2 --json

echo
echo "== A world file with a typo is refused, naming the file and the line"
# (kept in the build tree, so that the printed command can be run again)
typo=$BUILD_DIR/demo_typo_world.txt
printf '[phone %s]\nplatform = 0x2000020\nnetwrok = 4\n' "$DXIF" >"$typo"
expect 1 SIMPHONE_WORLD="Z:${typo//\//\\}" phonectl network --serial "$DXIF"

# A simulated phone lives inside the phonectl run that uses it, so one `watch` run places
# a call, answers the call the phone's scenario rings 1.5 s after the link opens, holds it
# (control operation hold, 1), reads its status and ends both calls.
for phone in "$DXIF" "$Z7"; do
  echo
  echo "== phone $phone: call control"
  expect 0 phonectl watch --serial "$phone" --seconds 3 --dial +4930555123 --answer --control hold
  expect 0 phonectl dial --serial "$phone" --type 4 +4930555123
done
expect 0 phonectl watch --serial "$Z7" --seconds 2 --answer --json
# Operation 6 is in the range the library documents, and the DXIF phone refuses it;
# operation 7 is outside it and refused before anything is sent.
expect 1 phonectl control --serial "$DXIF" 1 6
expect 2 phonectl control --serial "$Z7" 1 7

# Every run above had phones of its own. The phone service holds one set of phones for
# every program of this prefix: a watch in the background hears and answers the call the
# console rings, another run reads it, and the far end ends it. (Its world is the default
# one without the scenario, so that only the console rings.)
echo
echo "== Two programs, one phone: the phone service"
shared_world=$BUILD_DIR/demo_shared_world.txt
grep -v '^on_open' "$WORLD" >"$shared_world"
watch_out=$BUILD_DIR/demo_watch.txt
service_started=0
stop_service() { [ "$service_started" = 0 ] || "$BIN/phonectl" phone stop >/dev/null 2>&1 || true; }
trap stop_service EXIT
expect 0 phonectl phone start --world "$(shown_path "$shared_world")" && service_started=1

# Runs a step in the background, its output into a file, as it is printed.
background() {
  local out=$1
  shift
  local line
  line="$(command_line "$@") > $(shell_quote "$(shown_path "$out")") &"
  echo
  echo "\$ $line"
  eval "$line"
  background_pid=$!
}
# Waits (at most 10 s) until the file holds text.
wait_for() {
  for _ in $(seq 100); do grep -q "$1" "$2" 2>/dev/null && return 0; sleep 0.1; done
  echo "!! \"$1\" did not appear in $(shown_path "$2")"
  failures=$((failures + 1))
}
background "$watch_out" phonectl watch --serial "$DXIF" --seconds 4 --answer --keep-calls
wait_for "watching for" "$watch_out"
expect 0 phonectl phone ring --serial "$DXIF" +4940111222
wait_for "answer call 1" "$watch_out"
expect 0 phonectl status --serial "$DXIF" 1
expect 0 phonectl phone hangup --serial "$DXIF" 1
watch_status=0
wait "$background_pid" || watch_status=$?
echo
echo "(the watch, which ran in the background meanwhile:)"
cat "$watch_out"
if [ "$watch_status" -ne 0 ]; then
  echo "!! the watch ended with exit status $watch_status, expected 0"
  failures=$((failures + 1))
fi
expect 0 phonectl phone stop && service_started=0

echo
if [ "$failures" -ne 0 ]; then
  echo "demo: $failures step(s) did not end as expected"
  exit 1
fi
echo "demo: every step ended as expected"
echo "(phonectl is $(shown_path "$BIN/phonectl"); \"$(shown_path "$BIN/phonectl") --help\" lists its commands)"
