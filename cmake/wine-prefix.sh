# Sourced by ./run, by the wrapper that runs Windows programs (wine-run.sh), by the runner
# that gives a test its prefix (wine-test-prefix.sh) and by the tests of ./run: Wine
# prefixes and their servers. Needs WINESERVER and WINE (set here when unset).
#
#   make_wine_prefix DIR [TEMPLATE]
#       Makes the prefix DIR unless it exists. With TEMPLATE (made first when missing) DIR
#       is a copy of it in a fraction of a second: the registry and the users' folders
#       copied, the big folders of system libraries hard-linked (Wine only reads them);
#       without, wineboot makes it in seconds. DIR appears whole or not at all, and two
#       callers never make it twice. When it cannot be made (wineboot fails, as with
#       WINEARCH=win32 in the environment), says why on stderr, with the last lines the
#       failed step printed, and returns 1.
#   serve_wine_prefix DIR
#       Makes sure a server runs for DIR: when none does, starts one that ends by itself
#       WINE_SERVER_LINGER seconds (30) after its last program, and Wine's system processes
#       with it, their output on /dev/null (started later by a test instead, they would
#       inherit CTest's pipes and hold them open).
#   start_wine_server / stop_wine_server
#       ./run's one server for the whole run in WINEPREFIX: a server already running for the
#       prefix (a manual session, another ./run still going) is used and left running;
#       one started here sets WINE_SERVER_STARTED=1 and is stopped by an EXIT trap.

WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
WINE=${WINE:-/usr/lib/wine/wine64}
WINE_SERVER_STARTED=0

# The folders of a prefix that hold only Wine's own libraries: shared between copies.
WINE_PREFIX_SHARED_FOLDERS="drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs"

make_wine_prefix() {
  local dir=$1 template=${2:-}
  [ -d "$dir" ] && return 0
  mkdir -p "$(dirname "$dir")" || { echo "cannot make the Wine prefix $dir: its folder cannot be made" >&2; return 1; }
  if [ -n "$template" ]; then make_wine_prefix "$template" || return 1; fi
  (
    exec 8>"$dir.lock"
    flock 8
    [ -d "$dir" ] && exit 0
    local staging="$dir.making.$$" failure=""
    local log="$staging.log"
    rm -rf "$staging"
    if [ -n "$template" ]; then
      copy_wine_prefix "$template" "$staging" >"$log" 2>&1 || failure="copying the template $template failed"
    else
      # A prefix of its own, stopped before it moves: a server is keyed by the folder.
      WINEPREFIX=$staging "$WINE" wineboot --init </dev/null >"$log" 2>&1 8>&- ||
        failure="wineboot --init ended with exit status $?"
      WINEPREFIX=$staging "$WINESERVER" -k >/dev/null 2>&1 8>&- || true
      WINEPREFIX=$staging "$WINESERVER" -w 8>&- || true
      [ -n "$failure" ] || [ -f "$staging/system.reg" ] || failure="wineboot --init made no registry"
    fi
    [ -n "$failure" ] || mv "$staging" "$dir" 2>>"$log" || failure="it could not be moved into place"
    if [ -n "$failure" ]; then
      # The cause, with what the step printed: a half-made prefix is never left for use.
      echo "cannot make the Wine prefix $dir: $failure" >&2
      tail -n 20 "$log" | sed 's/^/    /' >&2
      rm -rf "$staging" "$log"
      exit 1
    fi
    rm -f "$log"
  )
}

copy_wine_prefix() {
  local from=$1 to=$2 shared excludes=()
  for shared in $WINE_PREFIX_SHARED_FOLDERS; do excludes+=(--exclude="./$shared"); done
  mkdir -p "$to"
  # Everything but the shared folders is copied (what a program may write: the registry,
  # temporary files, the users' folders); the note of a running server is not.
  tar -C "$from" "${excludes[@]}" --exclude=./wineserver -cf - . | tar -C "$to" -xf -
  for shared in $WINE_PREFIX_SHARED_FOLDERS; do
    [ -d "$from/$shared" ] || continue
    cp -al "$from/$shared" "$to/$shared" 2>/dev/null || { rm -rf "${to:?}/$shared"; cp -a "$from/$shared" "$to/$shared"; }
  done
}

serve_wine_prefix() {
  local dir=$1
  (
    exec 8>"$dir.lock"
    flock 8
    # "-p" answers 0 when it started a server, non-zero when one already runs.
    if WINEPREFIX=$dir "$WINESERVER" -p"${WINE_SERVER_LINGER:-30}" </dev/null >/dev/null 2>&1 8>&- 9>&-; then
      WINEPREFIX=$dir "$WINE" wineboot --init </dev/null >/dev/null 2>&1 8>&- 9>&- || true
    fi
  )
}

start_wine_server() {
  mkdir -p "$WINEPREFIX"
  if "$WINESERVER" -p 2>/dev/null; then
    WINE_SERVER_STARTED=1
    trap stop_wine_server EXIT
  fi
}

stop_wine_server() {
  if [ "$WINE_SERVER_STARTED" = 1 ]; then
    "$WINESERVER" -k >/dev/null 2>&1 || true
    WINE_SERVER_STARTED=0
  fi
}
