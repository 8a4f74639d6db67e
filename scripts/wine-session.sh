#!/usr/bin/env bash
# Starts or ends the Wine session of a cross build folder: a persistent wineserver with Wine's
# own services already running, so every test program starts in a fraction of a second and no
# Wine helper process holds on to a test's output pipe.
#
# The session also maps the dialog font to a CJK font, so the window's Chinese texts show.
#
# Windows with windows (the converter's dialog) need an X server. Without a DISPLAY the session
# starts its own Xvfb on a free display and notes it in BUILD_DIR/wine-display, where the build's
# wine-run script (and so ctest) finds it; stop ends that Xvfb again.
#   wine-session.sh start|stop BUILD_DIR
#
# Wine runs through the build's own wine-run script, so the session uses the build's loader
# (32-bit or 64-bit Wine) and prefix. A step that fails names its command and shows its output.
set -euo pipefail
action=$1
build=$(cd "$2" && pwd)
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine_run=$build/wine-run
# The server started below creates a new prefix, and it makes it a 64-bit one unless told the
# build's word size: a 32-bit build's Wine would then refuse the prefix.
if [[ -f $wine_run ]]; then
  WINEARCH=$(sed -n "s/^WINEARCH='\(.*\)'\$/\1/p" "$wine_run")
  [[ -n $WINEARCH ]] && export WINEARCH
fi

# Runs a command quietly; when it fails, says which command failed, with its status and output.
run_step() {
  local out status=0
  out=$("$@" </dev/null 2>&1) || status=$?
  if [[ $status -ne 0 ]]; then
    echo "wine-session: '$*' failed with exit status $status" >&2
    [[ -n $out ]] && printf '%s\n' "$out" >&2
    return $status
  fi
}
display_file=$build/wine-display
cjk_font="WenQuanYi Micro Hei"  # from fonts-wqy-microhei (scripts/setup.sh)
xvfb_pid_file=$build/wine-xvfb.pid

start_xvfb() {
  local fd_file
  fd_file=$(mktemp)
  # -displayfd: Xvfb picks a free display itself and writes its number once it accepts clients.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" </dev/null >/dev/null 2>&1 &
  echo $! >"$xvfb_pid_file"
  for _ in $(seq 100); do
    [[ -s $fd_file ]] && break
    sleep 0.1
  done
  [[ -s $fd_file ]] || { echo "Xvfb did not start" >&2; rm -f "$fd_file"; return 1; }
  echo ":$(tr -d '\n' <"$fd_file")" >"$display_file"
  rm -f "$fd_file"
}

case $action in
  start)
    [[ -x $wine_run ]] || { echo "wine-session: $wine_run is missing: configure $build first" >&2; exit 1; }
    mkdir -p "$WINEPREFIX"
    if [[ -z ${DISPLAY:-} ]]; then
      if [[ -s $display_file && -s $xvfb_pid_file ]] && kill -0 "$(cat "$xvfb_pid_file")" 2>/dev/null; then
        :  # this session's Xvfb still runs
      else
        start_xvfb
      fi
      DISPLAY=$(cat "$display_file")
      export DISPLAY
    fi
    # Fails harmlessly when a server for this prefix is already running; it is kept then.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    run_step "$wine_run" wineboot -i
    # With a display, Wine's debugger would show a crash dialog and wait for a click whenever a
    # test program faults on purpose; report on the console only.
    run_step "$wine_run" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    # The dialogs ask for "MS Shell Dlg", which Wine gives a font without Chinese glyphs: every
    # Chinese text of the window would show as empty boxes. Map the dialog fonts to the CJK font
    # setup.sh installs, so a person can read the window under Wine.
    for face in 'MS Shell Dlg' 'MS Shell Dlg 2'; do
      run_step "$wine_run" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
        /v "$face" /t REG_SZ /d "$cjk_font" /f
    done
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    if [[ -s $xvfb_pid_file ]]; then
      kill "$(cat "$xvfb_pid_file")" 2>/dev/null || true
    fi
    rm -f "$xvfb_pid_file" "$display_file"
    ;;
  *) echo "usage: $0 start|stop BUILD_DIR" >&2; exit 2 ;;
esac
