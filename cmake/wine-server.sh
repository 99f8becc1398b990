# Sourced by ./run (and its test): one Wine server for the whole run, stopped at the end
# only when this run started it. A server the user started for the prefix (a manual
# session, another ./run still going) is used and left running.
#
#   start_wine_server     needs WINEPREFIX and WINESERVER; sets WINE_SERVER_STARTED=1
#                         when it started the server, and an EXIT trap that stops it
#   stop_wine_server      what the trap runs: stops the server if this run started it

WINE_SERVER_STARTED=0

start_wine_server() {
  mkdir -p "$WINEPREFIX"
  # "-p" starts a persistent server and answers 0, or answers non-zero when a server is
  # already running for the prefix.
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
