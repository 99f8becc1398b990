#!/usr/bin/env bash
# The window program (sdk/examples/phone_window.cpp) as a person uses it, on a virtual
# display (Xvfb): it shows the phone's texts, battery and signal and its event log; the
# phone rings (phone_step.sh) and the window shows the call; the test answers it through
# the window's Answer button, sees the phone report the call active, takes a screenshot
# (phone_window.png in OUT_DIR), closes the window with the call in progress and expects
# the program to end by itself with exit status 0. Every control is read from outside the
# program (window_reader.exe: FindWindow, the controls' texts). The run has a Wine prefix
# and a Wine server of its own, so that no other test's Wine process sees the display.
# Exit status 77 (the test is skipped) only when Xvfb cannot start.
#   phone_window_test.sh SOURCE_DIR BUILD_DIR OUT_DIR
set -euo pipefail
source_dir=$1 build=$2 out=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
title="PhoneAPI64 phone window"
. "$source_dir/cmake/wine-prefix.sh"
. "$here/phone_step.sh"

fail() {
  echo "phone window test: $*" >&2
  [ -f "$out/phone_window.log" ] && { echo "-- the program's output:" >&2; cat "$out/phone_window.log" >&2; }
  exit 1
}

rm -rf "$out"
mkdir -p "$out"

# ---- The display: Xvfb picks a free display number and writes it to descriptor 3.
command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed (Debian package xvfb)"; exit 77; }
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
xvfb=$!
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  WINEPREFIX=$out/wineprefix "$WINESERVER" -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
for ((i = 0; i < 100; i++)); do
  [ -s "$out/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$out/display" ]; then
  echo "SKIPPED: Xvfb cannot start: $(tr '\n' ' ' <"$out/xvfb.log")"
  exit 77
fi
export DISPLAY=:$(head -n1 "$out/display")

# ---- A prefix and a server of the test's own, the simulator registered in it.
export WINEPREFIX=$out/wineprefix
make_wine_prefix "$WINEPREFIX" "$build/wineprefixes/template"
"$WINESERVER" -p30 </dev/null >/dev/null 2>&1 || true
"$WINE" "$build/bin/sim/siminstall.exe" >"$out/siminstall.log" 2>&1 || fail "siminstall: $(cat "$out/siminstall.log")"
reader() { "$WINE" "$build/bin/window_reader.exe" "$@" | tr -d '\r'; }

world=$(phone_world_file)
export SIMPHONE_WORLD="Z:${world//\//\\}"
"$WINE" "$build/bin/phone_window.exe" 990001000000042 >"$out/phone_window.log" 2>&1 &
program=$!

# ---- What the window shows of the phone, then the call.
reader wait "$title" 101 "Pell K9, K9B002 build 77 (990001000000042)" 20000 || fail "the phone's texts"
reader wait "$title" 102 "Battery: 57 (0)" 5000 || fail "the battery"
reader wait "$title" 103 "Signal: 2" 5000 || fail "the signal"
reader wait "$title" 130 "entry 7  2026-03-01 10:00  +4940123456  Ana Lind" 5000 || fail "the event log"
phone_ring
reader wait "$title" 110 "call 1: ringing (2), +4940555777" 15000 || fail "the ringing call"
reader wait "$title" 130 "changed: entry 8 (change 2)" 5000 || fail "the log change"

# ---- Answered through the window; the phone reports the call active.
reader click "$title" 120 || fail "the Answer button"
reader wait "$title" 140 "answered call 1" 10000 || fail "the answer's result"
phone_expect_call 1 "active (3)" || fail "the phone's state after the answer"
import -window root "$out/phone_window.png" || fail "the screenshot"
echo "screenshot: $out/phone_window.png"

# ---- Closed with the call in progress: the program ends by itself, exit status 0.
reader close "$title" || fail "closing the window"
for ((i = 0; i < 300; i++)); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$program" 2>/dev/null && fail "the program still runs 30 s after its window was closed"
status=0
wait "$program" || status=$?
program=""
[ "$status" -eq 0 ] || fail "the program ended with exit status $status"
echo "phone window test: the window showed the phone, the call and the log, answered the call and closed"
