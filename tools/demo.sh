#!/usr/bin/env bash
# The demo: points this Wine prefix's registry at the simulated service libraries and
# runs phonectl against the phones of the simulator's default world: every device
# information read of the DXIF phone, a wallpaper and a ringing tone (as the simulated
# phone recorded them), the clean refusal of device information for the Z7 phone, and
# calls on both phones: one placed, the scenario's incoming call answered, its status
# read and both ended, with the notifications printed as they arrive.
# Each step states the exit status it expects; the demo fails when one differs.
# Called by `./run demo` with the build tree, inside a running Wine server.
set -euo pipefail
BUILD_DIR=$1
BIN=$BUILD_DIR/bin
WINE=/usr/lib/wine/wine64
WORLD=$BIN/sim/default_world.txt
failures=0

echo "PhoneAPI64 demo (build tree: $BUILD_DIR)"
"$WINE" "$BIN/sim/siminstall.exe"

# Serial number of the first phone of the default world with the given platform value.
phone_of_platform() {
  awk -v want="$1" '
    /^\[phone / { serial = $2; sub(/\]$/, "", serial) }
    /^platform *=/ { value = $0; sub(/^platform *= */, "", value); if (tolower(value) == tolower(want)) { print serial; exit } }
  ' "$WORLD"
}

# Runs phonectl with the arguments after the expected exit status.
expect() {
  local status=$1
  shift
  echo
  echo "\$ phonectl $*"
  local got=0
  "$WINE" "$BIN/phonectl.exe" "$@" || got=$?
  if [ "$got" -ne "$status" ]; then
    echo "!! exit status $got, expected $status"
    failures=$((failures + 1))
  elif [ "$status" -ne 0 ]; then
    echo "(exit status $got, as expected)"
  fi
}

DXIF=$(phone_of_platform 0x2000020)
Z7=$(phone_of_platform 0x1000001)
echo
echo "== The phones of the simulated world"
expect 0 devices

echo
echo "== DXIF phone $DXIF (platform 0x2000020): device information"
for command in info platform battery network operator; do expect 0 "$command" --serial "$DXIF"; done
expect 0 info --serial "$DXIF" --json

echo
echo "== DXIF phone $DXIF: device control"
expect 0 wallpaper --serial "$DXIF" 'C:\Pictures\Fjord at dusk.jpg'
expect 0 ringtone --serial "$DXIF" 2 'tones\bell.mid'
expect 1 ringtone --serial "$DXIF" 5 'tones\bell.mid'

echo
echo "== Z7 phone $Z7 (platform 0x1000001): device information is not offered"
expect 1 info --serial "$Z7"
expect 1 platform --serial "$Z7"
expect 1 wallpaper --serial "$Z7" 'C:\Pictures\Fjord at dusk.jpg'

# The event log, newest first: the DXIF phone's in batches, the Z7 phone's merged from its
# three folders. Each phone's scenario changes a log entry a second after the first link
# opens, so a short watch shows the change notice the simulated phone raises.
for phone in "$DXIF" "$Z7"; do
  echo
  echo "== phone $phone: event log"
  expect 0 log --serial "$phone" --limit 8
  expect 0 watch --serial "$phone" --seconds 2
done
expect 0 log --serial "$Z7" --limit 2 --json

echo
echo "== A world file with a typo is refused, naming the file and the line"
typo=$BUILD_DIR/demo_typo_world.txt
printf '[phone %s]\nplatform = 0x2000020\nnetwrok = 4\n' "$DXIF" >"$typo"
typo_windows="Z:${typo//\//\\}"
SIMPHONE_WORLD=$typo_windows expect 1 network --serial "$DXIF"
rm -f "$typo"

# A simulated phone lives inside the phonectl run that uses it, so one `watch` run places
# a call, answers the call the phone's scenario rings 1.5 s after the link opens, holds it
# (control operation 1), reads its status and ends both calls.
for phone in "$DXIF" "$Z7"; do
  echo
  echo "== phone $phone: call control"
  expect 0 watch --serial "$phone" --seconds 3 --dial +4930555123 --answer --control 1
  expect 0 dial --serial "$phone" --type 4 +4930555123
done
expect 0 watch --serial "$Z7" --seconds 2 --answer --json
expect 1 control --serial "$DXIF" 1 6
expect 1 control --serial "$Z7" 1 7

echo
if [ "$failures" -ne 0 ]; then
  echo "demo: $failures step(s) did not end as expected"
  exit 1
fi
echo "demo: every step ended as expected"
