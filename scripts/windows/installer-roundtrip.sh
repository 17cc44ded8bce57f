#!/usr/bin/env bash
# Installs silently, starts the program from its Start-menu entry, uninstalls silently, and checks that
# nothing is left. Runs inside a wine session (session.sh):
#   installer-roundtrip.sh SETUP.EXE PROGRAM.EXE UNINSTALL-SILENTLY.BAT WORK-FOLDER
set -uo pipefail
. "$(dirname "$0")/session.sh"
setup=$1 program=$2 uninstall_bat=$3 work=$4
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
mkdir -p "$work"

check "silent install" wine "$setup" /S
check "program installed" test -f "$folder/$program" -a -f "$folder/platforms/qwindows.dll"
check "uninstaller installed" test -f "$folder/uninstall.exe"
check "Start-menu entry" test -f "$shortcut"
check "uninstaller registered" registered

# The shortcut starts the installed copy, which says where it runs from and what it saw.
report="$work/shortcut-report.txt"
rm -f "$report"
check "started from the Start menu" env KELVORA_CHECK_REPORT="$(windows_path "$report")" wine start /unix "$shortcut"
# For a shortcut, start returns at once even with /wait; wineserver -w waits for every process in the prefix.
wineserver -w
# Written on Windows, so with CR LF line ends.
report_lines() { [ -s "$report" ] && tr -d '\r' <"$report"; }
ran_installed() { report_lines | grep -qxF "     program: C:/Program Files/Kelvora/$program"; }
checks_passed() { report_lines >/dev/null && ! report_lines | grep -q '^FAIL'; }
check "it ran from Program Files" ran_installed
check "its window checks passed" checks_passed
report_lines | sed 's/^/       /'

cp "$uninstall_bat" "$WINEPREFIX/drive_c/uninstall-silently.bat"
check "silent uninstall" wine cmd /c 'C:\uninstall-silently.bat'
# Checked at once: the helper returns only when the uninstaller has finished.
check "install folder gone" absent "$folder"
check "Start-menu entry gone" absent "$shortcut"
check "uninstaller unregistered" unregistered
exit $((failures > 0))
