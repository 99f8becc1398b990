#!/usr/bin/env bash
# shell_quote (tools/shell_quote.sh), by which the demo prints every command so that it can
# be pasted into a shell and runs as the demo ran it: each row is a word, the text printed
# for it, and the check that a shell reads that text back as the one word.
set -u
. "$1/tools/shell_quote.sh"
failures=0
check() {
  local word=$1 expected=$2 got
  got=$(shell_quote "$word")
  [ "$got" = "$expected" ] || { echo "FAIL: [$word] printed as [$got], expected [$expected]"; failures=$((failures + 1)); }
  eval "set -- $got"
  [ $# -eq 1 ] && [ "$1" = "$word" ] || { echo "FAIL: [$got] reads back as $# word(s): [$*]"; failures=$((failures + 1)); }
}
check "351756051234567" "351756051234567"
check "--serial=351756051234567" "--serial=351756051234567"
check "+4930555123" "+4930555123"
check "build/bin/phonectl" "build/bin/phonectl"
check 'C:\Pictures\Fjord at dusk.jpg' "'C:\\Pictures\\Fjord at dusk.jpg'"
check 'tones\bell.mid' "'tones\\bell.mid'"
check 'Z:\work\build\demo_typo_world.txt' "'Z:\\work\\build\\demo_typo_world.txt'"
check "" "''"
check "it's" "'it'\\''s'"
check '$HOME' "'\$HOME'"
check 'a"b' "'a\"b'"
check '*.jpg' "'*.jpg'"
check '~user' "'~user'"
check 'two
lines' "'two
lines'"
[ "$failures" -eq 0 ] && echo "shell_quote: every check passed"
exit "$failures"
