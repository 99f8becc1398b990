#!/usr/bin/env bash
# bin/phonectl, the launcher for a Linux shell: it runs phonectl.exe in its build tree's
# prefix, whose lines end in LF alone, and refuses with a message a command line longer
# than Windows takes (where Wine itself would fail without a word). (How it ends a watch
# on SIGTERM and SIGHUP is watch_signals_test.sh's.)
set -u
PHONECTL=$1/phonectl
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Lines end in LF alone, on stdout and stderr, as a Linux shell reads them.
out=$("$PHONECTL" --version 2>&1); status=$?
[ "$status" -eq 0 ] || fail "phonectl --version: exit status $status: $out"
[ "$(head -1 <<<"$out")" = "phonectl 10.0" ] || fail "phonectl --version said: $(od -c <<<"$out" | head -2)"
err=$("$PHONECTL" info --serial 2>&1 >/dev/null)
[ "$(head -1 <<<"$err")" = "phonectl: --serial needs a value (SN)" ] || fail "a usage error said: $(od -c <<<"$err" | head -2)"

long=$(printf 'p%.0s' $(seq 1 40000))
err=$("$PHONECTL" wallpaper --serial DX100 "C:\\$long.jpg" 2>&1 >/dev/null); status=$?
[ "$status" -eq 2 ] || fail "a 40000-character path: exit status $status, expected 2"
case "$err" in
  "phonectl: the command line has about "*" characters; Windows takes at most 32767 (shorten a path or value)") ;;
  *) fail "a 40000-character path said: $err" ;;
esac
json=$("$PHONECTL" wallpaper --serial DX100 "C:\\$long.jpg" --json 2>/dev/null); status=$?
[ "$status" -eq 2 ] || fail "the same with --json: exit status $status, expected 2"
case "$json" in
  '{"command":null,"exit_status":2,"error":{"kind":"usage","message":"the command line has about '*) ;;
  *) fail "the same with --json printed: $json" ;;
esac
[ "$failures" -eq 0 ] && echo "phonectl launcher: every check passed"
exit "$failures"
