#!/usr/bin/env bash
# Starts or ends the Wine session of a cross build folder: a persistent wineserver with Wine's
# own services already running, so every test program starts in a fraction of a second and no
# Wine helper process holds on to a test's output pipe.
#   wine-session.sh start|stop BUILD_DIR
set -euo pipefail
action=$1
build=$(cd "$2" && pwd)
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $action in
  start)
    mkdir -p "$WINEPREFIX"
    # Fails harmlessly when a server for this prefix is already running; it is kept then.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    wine wineboot -i </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
  *) echo "usage: $0 start|stop BUILD_DIR" >&2; exit 2 ;;
esac
