#!/usr/bin/env bash
# The window program (sdk/examples/phone_window.cpp) as a person uses it, on a virtual
# display (Xvfb), against the shared phone: the phone service runs with the test's world
# (phone_step.sh drives it from phonectl's console). The window shows the phone's texts,
# battery, signal and event log; the console changes a log entry and rings the phone, and
# the window shows both; the test answers the call through the window's Answer button,
# takes a screenshot (phone_window.png in OUT_DIR) and reads the call's state from the
# console; the far end hangs up and the window drops the call; a second call rings, the
# window is closed with it in progress and the program ends by itself with exit status 0,
# the call still the phone's; the service stops. Every control is read from outside the
# program (window_reader.exe: FindWindow, the controls' texts); every wait is bounded and
# names the state it waits for. The run has a Wine prefix and a Wine server of its own, so
# that no other test's Wine process sees the display or the phone service.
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
  [ -f "$out/console.log" ] && { echo "-- the console:" >&2; tail -n 40 "$out/console.log" >&2; }
  exit 1
}

# A server left by a run that was killed (with the phone service it kept) ends first.
[ -d "$out/wineprefix" ] && WINEPREFIX=$out/wineprefix "$WINESERVER" -k >/dev/null 2>&1 || true
rm -rf "$out"
mkdir -p "$out"

command -v jq >/dev/null || fail "jq, which reads the console's JSON, is not installed (Debian package jq)"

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

# ---- The shared phone: the service with the test's world, before the window opens it.
world="Z:${here//\//\\}\\gui_world.txt"
phone_start || fail "starting the phone service"

"$WINE" "$build/bin/phone_window.exe" "$phone_serial" >"$out/phone_window.log" 2>&1 &
program=$!

# ---- What the window shows of the phone; "Ready" once its handles are open and its
# notification interfaces registered.
reader wait "$title" 101 "Pell K9, K9B002 build 77 ($phone_serial)" 20000 || fail "the phone's texts"
reader wait "$title" 102 "Battery: 57 (0)" 5000 || fail "the battery"
reader wait "$title" 103 "Signal: 2" 5000 || fail "the signal"
reader wait "$title" 130 "entry 7  2026-03-01 10:00  +4940123456  Ana Lind" 5000 || fail "the event log"
reader wait "$title" 140 "Ready" 5000 || fail "the window's handles"

# ---- The console changes a log entry and rings the phone; the window shows both.
phone_log_change 8 "value=95" || fail "changing log entry 8 from the console"
reader wait "$title" 130 "changed: entry 8 (change 2)" 10000 || fail "the log change"
call=$(phone_ring +4940555777) && [ -n "$call" ] || fail "ringing the phone from the console"
reader wait "$title" 110 "call $call: ringing (2), +4940555777" 10000 || fail "the ringing call"

# ---- Answered through the window; the phone reports the call active to the console.
reader click "$title" 120 || fail "the Answer button"
reader wait "$title" 140 "answered call $call" 10000 || fail "the answer's result"
reader wait "$title" 110 "call $call: active (3)" 5000 || fail "the answered call in the window"
phone_expect_call "$call" 3 || fail "the phone's state after the answer"
import -window root "$out/phone_window.png" || fail "the screenshot"
echo "screenshot: $out/phone_window.png"

# ---- The far end hangs up: the window drops the call, the phone has it no more.
phone_hangup "$call" || fail "hanging up from the far end"
reader absent "$title" 110 "call $call:" 10000 || fail "the call ended by the far end"
phone_expect_call "$call" "" || fail "the phone's state after the far end hung up"

# ---- Closed with a call in progress: the program ends by itself, exit status 0, and the
# call stays the phone's.
second=$(phone_ring +4940555888) && [ -n "$second" ] || fail "ringing the phone again"
reader wait "$title" 110 "call $second: ringing (2), +4940555888" 10000 || fail "the second ringing call"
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
phone_expect_call "$second" 2 || fail "the phone's state after the window closed"

phone_stop || fail "stopping the phone service"
echo "phone window test: the window showed the shared phone, its log change and its calls, answered one,"
echo "dropped it when the far end hung up, and closed with another ringing; the service stopped"
