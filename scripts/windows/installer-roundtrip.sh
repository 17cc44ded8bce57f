#!/usr/bin/env bash
# Installs silently, starts the program from its Start-menu entry and uses it through the probe,
# uninstalls silently, and checks that nothing is left; then an upgrade from an earlier version and a
# reinstall into another folder, each uninstalled again to nothing; then the same for the MSI package
# with msiexec. Runs inside a wine session (session.sh):
#   installer-roundtrip.sh SETUP.EXE OLD-SETUP.EXE MSI PROBE.EXE UNINSTALL-SILENTLY.BAT WORK-FOLDER
# SETUP.EXE is named Kelvora-<version>-setup.exe; OLD-SETUP.EXE installs version 0.9.0 with one file
# more, kelvora-0.9-only.dat.
set -uo pipefail
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/session.sh"
setup=$1 old_setup=$2 msi=$3 probe=$4 uninstall_bat=$5 work=$6
version=$(basename "$setup" | sed -n 's/^Kelvora-\(.*\)-setup\.exe$/\1/p')
[ -n "${WINEPREFIX:-}" ] || { echo "installer-roundtrip.sh: no wine session" >&2; exit 1; }

failures=0
check() {  # description, then the command that must succeed
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
absent() { [ ! -e "$1" ]; }
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora'
registered_value() {  # name: prints the uninstall key's value
  wine reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"
}
registered() { [ -n "$(registered_value UninstallString)" ]; }
unregistered() { ! registered; }
registered_as() {  # version folder
  [ "$(registered_value DisplayVersion)" = "$1" ] && [ "$(registered_value InstallLocation)" = "$2" ]
}
# One Kelvora in the list of installed apps, whatever its key is called.
registered_once() {
  [ "$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
       grep -c 'DisplayName *REG_SZ *Kelvora$')" -eq 1 ]
}
has_size() { [ "$(($(registered_value EstimatedSize)))" -gt 1000 ]; }

folder="$WINEPREFIX/drive_c/Program Files/Kelvora"
other_folder="$WINEPREFIX/drive_c/Apps/Kelvora"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelvora.lnk"
settings="$WINEPREFIX/drive_c/ProgramData/Kelvora/kelvora.conf"
# The folder the launcher runs the program in, as this user's %LOCALAPPDATA% names it.
local_app_data=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')")
user_folder="$local_app_data/Kelvora"
rm -rf "$work" && mkdir -p "$work"
cp "$uninstall_bat" "$WINEPREFIX/drive_c/uninstall-silently.bat"

# Nothing of the program left but each user's own folder.
all_gone() {  # install folder
  check "silent uninstall" wine cmd /c 'C:\uninstall-silently.bat' "$(winepath -w "$1")"
  # Checked at once: the helper returns only when the uninstaller has finished.
  check "install folder gone" absent "$1"
  check "settings file and its folder gone" absent "$(dirname "$settings")"
  check "Start-menu entry gone" absent "$shortcut"
  check "uninstaller unregistered" unregistered
}

# Starts the program from a Start-menu entry and uses it through the probe.
start_from_menu() {  # shortcut
  # What an earlier session would have left in the user's folder; the start deletes the cache and cookies.
  rm -rf "$user_folder" && plant_browser_folders "$user_folder"
  # For a shortcut, start returns at once, even with /wait; the probe waits for the program's windows.
  check "started from the Start menu" wine start /unix "$1"
  probe_output="$work/probe.txt"
  wine "$probe" --find >"$probe_output" 2>&1
  probe_status=$?
  tr -d '\r' <"$probe_output" | sed 's/^/       /'
  check "it ran from Program Files" ran_installed
  check "the probe's checks passed" test "$probe_status" -eq 0
  check "it ran in the user's own folder: its cache and cookies deleted" browser_folders_cleared "$user_folder"
  # The launcher ends with the program.
  wineserver -w
}
ran_installed() { tr -d '\r' <"$probe_output" | grep -qxF '     program: C:\Program Files\Kelvora\kelvora.exe'; }

check "silent install" wine "$setup" /S
check "program installed" test -f "$folder/kelvora.exe" -a -f "$folder/kelvora-launcher.exe" -a -f "$folder/platforms/qwindows.dll"
check "uninstaller installed" test -f "$folder/uninstall.exe"
check "Group Policy template installed" test -f "$folder/PolicyDefinitions/kelvora.admx" -a -f "$folder/PolicyDefinitions/en-US/kelvora.adml"
check "settings file made, setting nothing" eval '[ -f "$settings" ] && ! grep -q "^ServiceBaseAddress" "$settings"'
check "Start-menu entry" test -f "$shortcut"
check "uninstaller registered" registered
check "registered with its size" has_size

start_from_menu "$shortcut"
all_gone "$folder"

echo "-- upgrade from 0.9.0"
# 0.9.0 brings a stand-in for the Visual C++ runtime's installer, which ends with KELVORA_VCREDIST_STATUS.
check "a failed Visual C++ runtime installation stops the installation" eval \
  'KELVORA_VCREDIST_STATUS=1603 wine "$old_setup" /S; [ $? -ne 0 ] && unregistered && [ ! -e "$folder" ]'
check "a newer Visual C++ runtime already there (1638) is fine" eval \
  'KELVORA_VCREDIST_STATUS=1638 wine "$old_setup" /S && registered'
wine cmd /c 'C:\uninstall-silently.bat' >/dev/null 2>&1
export KELVORA_VCREDIST_STATUS=0
check "0.9.0 installed" wine "$old_setup" /S
check "0.9.0 registered" registered_as 0.9.0 'C:\Program Files\Kelvora'
check "0.9.0's own file there" test -f "$folder/kelvora-0.9-only.dat"
# The administrator's address, which the upgrade keeps.
printf 'ServiceBaseAddress=https://kept.example\r\n' >>"$settings"
check "upgraded silently" wine "$setup" /S
check "upgraded in place, registered once" eval 'registered_as "$version" "C:\Program Files\Kelvora" && registered_once'
check "0.9.0's own file gone" absent "$folder/kelvora-0.9-only.dat"
check "the program there" test -f "$folder/kelvora.exe" -a -f "$folder/uninstall.exe"
kept() { wine "$folder/kelvora.exe" --version 2>&1 | tr -d '\r' | grep -q '^Service address: https://kept.example '; }
check "the administrator's settings kept" kept
all_gone "$folder"

echo "-- reinstall into another folder"
check "installed" wine "$setup" /S
check "installed again into another folder" wine "$setup" /S '/D=C:\Apps\Kelvora'
check "moved: the first folder gone" absent "$folder"
check "the program in the other folder, registered once there" eval \
  'test -f "$other_folder/kelvora.exe" && registered_as "$version" "C:\Apps\Kelvora" && registered_once'
all_gone "$other_folder"

echo "-- the MSI package"
cp "$msi" "$WINEPREFIX/drive_c/kelvora.msi"
# The package's entry under installed apps, named by its product code.
msi_key() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ { key = $0 } /DisplayName +REG_SZ +Kelvora$/ && key ~ /\{/ { print key }'
}
msi_registered() { [ -n "$(msi_key)" ]; }
msi_unregistered() { [ -z "$(msi_key)" ]; }
check "setup.exe installed" wine "$setup" /S
check "the MSI refuses to install beside it" eval '! wine msiexec /i "C:\kelvora.msi" /qn && msi_unregistered'
check "setup.exe's copy removed" wine cmd /c 'C:\uninstall-silently.bat'
check "msiexec /i /qn" wine msiexec /i 'C:\kelvora.msi' /qn
check "program installed" test -f "$folder/kelvora.exe" -a -f "$folder/kelvora-launcher.exe" -a -f "$folder/platforms/qwindows.dll"
check "Group Policy template installed" test -f "$folder/PolicyDefinitions/kelvora.admx" -a -f "$folder/PolicyDefinitions/en-US/kelvora.adml"
check "settings folder made, empty" eval '[ -d "$(dirname "$settings")" ] && [ -z "$(ls -A "$(dirname "$settings")")" ]'
# wine puts a per-machine package's shortcuts into the installing user's Start menu; Windows into all users'.
msi_shortcut="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Kelvora.lnk"
[ -f "$shortcut" ] && msi_shortcut=$shortcut
check "Start-menu entry" test -f "$msi_shortcut"
msi_registered_in_place() {
  msi_registered && wine reg query "$(msi_key)" /v InstallLocation | tr -d '\r' | grep -qF 'C:\Program Files\Kelvora\'
}
check "registered, with its folder" msi_registered_in_place
start_from_menu "$msi_shortcut"
check "setup.exe refuses to install beside it" eval '! wine "$setup" /S && msi_registered_in_place && [ -z "$(registered_value UninstallString)" ]'
check "msiexec /x /qn" wine msiexec /x 'C:\kelvora.msi' /qn
check "install folder gone" absent "$folder"
check "settings folder gone" absent "$(dirname "$settings")"
check "Start-menu entry gone" absent "$msi_shortcut"
check "unregistered" msi_unregistered
check "its own registry key gone" eval '! wine reg query "HKLM\Software\Kelvora" >/dev/null 2>&1'
exit $((failures > 0))
