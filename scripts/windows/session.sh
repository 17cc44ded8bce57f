# A desktop of its own for Windows programs: Xvfb, openbox and a wine prefix, all below one folder.
# Sourced; session_start FOLDER, then wine programs, then session_stop.
#
# The screen is 1280 x 800 with a work area that a task bar at the left (60 pixels) and one at the
# bottom (40) leave, 60,0 1220 x 760: wine reports it as SPI_GETWORKAREA, and positions that wrongly
# counted from the work area's corner, or used the screen's size, would show.
SESSION_OPENBOX_RC='<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <margins><top>0</top><bottom>40</bottom><left>60</left><right>0</right></margins>
  <desktops><number>1</number></desktops>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>'

session_start() {
  SESSION_DIR=$1
  mkdir -p "$SESSION_DIR"
  # -displayfd: Xvfb picks a free display and says which once it accepts connections.
  rm -f "$SESSION_DIR/display"
  Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp >"$SESSION_DIR/display" 2>"$SESSION_DIR/xvfb.log" &
  SESSION_XVFB=$!
  local _
  for _ in $(seq 200); do [ -s "$SESSION_DIR/display" ] && break; sleep 0.05; done
  [ -s "$SESSION_DIR/display" ] || { echo "Xvfb did not start: $(cat "$SESSION_DIR/xvfb.log")" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$SESSION_DIR/display")"

  printf '%s\n' "$SESSION_OPENBOX_RC" >"$SESSION_DIR/openbox-rc.xml"
  openbox --sm-disable --config-file "$SESSION_DIR/openbox-rc.xml" >"$SESSION_DIR/openbox.log" 2>&1 &
  SESSION_OPENBOX=$!
  for _ in $(seq 200); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done
  # The work area comes with the check window or just after it.
  for _ in $(seq 200); do xprop -root _NET_WORKAREA 2>/dev/null | grep -q '=' && break; sleep 0.05; done
  xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= 60, 0, 1220, 760' ||
    { echo "openbox did not start with its work area: $(cat "$SESSION_DIR/openbox.log")" >&2; return 1; }

  export WINEPREFIX="$SESSION_DIR/prefix" WINEARCH=win64
  # Errors about missing libraries stay visible; wine's other chatter does not.
  export WINEDEBUG=${WINEDEBUG:--all,err+module}
  # No network here: skip the offers to download Mono and Gecko, which would wait for a click. No
  # menu builder either: it would copy the installed Start-menu entries into this machine's menus.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  rm -rf "$WINEPREFIX"
  SESSION_WINEPREFIX=$WINEPREFIX
  wineboot --init >"$SESSION_DIR/wineboot.log" 2>&1 && wineserver -w
}

session_stop() {
  [ -n "${SESSION_WINEPREFIX:-}" ] && WINEPREFIX=$SESSION_WINEPREFIX wineserver -k 2>/dev/null
  local pid
  for pid in ${SESSION_OPENBOX:-} ${SESSION_XVFB:-}; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  SESSION_OPENBOX='' SESSION_XVFB='' SESSION_WINEPREFIX=''
  return 0
}

# The Windows form of a path on this machine (wine's Z: drive is /).
windows_path() { winepath -w "$1" 2>/dev/null; }
