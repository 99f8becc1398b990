#!/usr/bin/env bash
# Runs one CTest test (the command line after it) in a Wine prefix of the build tree's
# test pool, so that tests which need different registry contents run side by side, each
# prefix with a Wine server of its own. The test's environment (PhoneApiTesting.cmake)
# says which kind it needs and where the pool is, as PHONEAPI_TEST_PREFIX=KIND:POOL:
#   own     the test writes the registry, or signals every process of its server: it takes
#           the first of own-0, own-1, ... that no other test holds, for its whole run (a
#           lock on own-N.taken)
#   shared  any other test: one of a few prefixes shared by all of them
# POOL is <build>/wineprefixes; each of its prefixes is made from the template there
# (wine-prefix.sh) when first needed. The command sees WINEPREFIX and runs its Windows
# programs through wine-run.sh.
set -u
kind=${PHONEAPI_TEST_PREFIX%%:*}
pool=${PHONEAPI_TEST_PREFIX#*:}
unset PHONEAPI_TEST_PREFIX
. "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh"
mkdir -p "$pool"
case "$kind" in
  own)
    # File descriptor 9 holds the lock; nothing started from here inherits it.
    for ((i = 0; ; i++)); do
      exec 9>"$pool/own-$i.taken"
      flock -n 9 && break
    done
    export WINEPREFIX=$pool/own-$i
    ;;
  shared)
    # A few prefixes share the other tests, one Wine server each: one server for every
    # test at once would make them queue on it. The command line spreads them.
    count=$(( ($(nproc) + 5) / 6 ))
    sum=$(printf '%s' "$*" | cksum)
    export WINEPREFIX=$pool/shared-$(( ${sum%% *} % count ))
    ;;
  *)
    echo "wine-test-prefix: PHONEAPI_TEST_PREFIX must be own or shared, not $kind" >&2
    exit 2
    ;;
esac
export PHONEAPI_PREFIX_TEMPLATE=$pool/template
# The test's Windows programs are started again when Wine fails to start them (wine-run.sh).
export PHONEAPI_RESTART_SILENT_FAILURE=1
make_wine_prefix "$WINEPREFIX" "$PHONEAPI_PREFIX_TEMPLATE"
serve_wine_prefix "$WINEPREFIX"
# A phone service is one per prefix, and a test that was cut short (its time-out) may have
# left one running in its own prefix, which the next test here would find as "a phone
# service runs already". The prefix is this test's alone now, so such a one is ended.
if [ "$kind" = own ]; then
  for environ in $(grep -lzx "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    case "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" in
      *simphonesvc.exe*) kill -KILL "$pid" 2>/dev/null ;;
    esac
  done
fi
# The test runs as a child in the foreground (its signals are its own), so that the lock
# lasts as long as it does.
"$@" 9>&-
