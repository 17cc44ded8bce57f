#!/usr/bin/env bash
# Installs silently, starts the program from its Start-menu entry and uses it through the probe,
# uninstalls silently, and checks that nothing is left. Runs inside a wine session (session.sh):
#   installer-roundtrip.sh SETUP.EXE PROBE.EXE UNINSTALL-SILENTLY.BAT WORK-FOLDER
set -uo pipefail
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/session.sh"
setup=$1 probe=$2 uninstall_bat=$3 work=$4
[ -n "${WINEPREFIX:-}" ] || { echo "installer-roundtrip.sh: no wine session" >&2; exit 1; }

failures=0
check() {  # description, then the command that must succeed
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
absent() { [ ! -e "$1" ]; }
registered() { wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora' /v UninstallString >/dev/null 2>&1; }
unregistered() { ! registered; }

folder="$WINEPREFIX/drive_c/Program Files/Kelvora"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelvora.lnk"
# The folder the launcher runs the program in, as this user's %LOCALAPPDATA% names it.
local_app_data=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')")
user_folder="$local_app_data/Kelvora"
rm -rf "$work" && mkdir -p "$work"

check "silent install" wine "$setup" /S
check "program installed" test -f "$folder/kelvora.exe" -a -f "$folder/kelvora-launcher.exe" -a -f "$folder/platforms/qwindows.dll"
check "uninstaller installed" test -f "$folder/uninstall.exe"
check "Start-menu entry" test -f "$shortcut"
check "uninstaller registered" registered

# What an earlier session would have left in the user's folder; the start deletes the cache and cookies.
rm -rf "$user_folder" && plant_browser_folders "$user_folder"
# For a shortcut, start returns at once, even with /wait; the probe waits for the program's windows.
check "started from the Start menu" wine start /unix "$shortcut"
probe_output="$work/probe.txt"
wine "$probe" --find >"$probe_output" 2>&1
probe_status=$?
tr -d '\r' <"$probe_output" | sed 's/^/       /'
ran_installed() { tr -d '\r' <"$probe_output" | grep -qxF '     program: C:\Program Files\Kelvora\kelvora.exe'; }
check "it ran from Program Files" ran_installed
check "the probe's checks passed" test "$probe_status" -eq 0
check "it ran in the user's own folder: its cache and cookies deleted" browser_folders_cleared "$user_folder"
# The launcher ends with the program.
wineserver -w

cp "$uninstall_bat" "$WINEPREFIX/drive_c/uninstall-silently.bat"
check "silent uninstall" wine cmd /c 'C:\uninstall-silently.bat'
# Checked at once: the helper returns only when the uninstaller has finished.
check "install folder gone" absent "$folder"
check "Start-menu entry gone" absent "$shortcut"
check "uninstaller unregistered" unregistered
exit $((failures > 0))
