#!/usr/bin/env bash
# `make windows`: cross-builds for 64-bit Windows the program with a stand-in for its browser, runs
# its tests and the program itself under wine on a desktop of its own (Xvfb and openbox), builds the
# installers (NSIS and MSI) and round-trips them. Qt and GoogleTest are
# cross-built once into the cache ($KELVORA_CACHE, default ~/.cache/kelvora). Exits 0 only when every
# step passes, after a summary with each step's time.
#   scripts/windows/make-windows.sh [build folder, default build-windows]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/windows/common.sh"
. "$root/scripts/windows/session.sh"
build=$(realpath -m "${1:-$root/build-windows}")
mkdir -p "$build"

summary=()
failed=0
# step NAME COMMAND...: runs, times and records one step; its output goes to the terminal.
step() {
  local name=$1; shift
  echo "== $name"
  local start=$SECONDS status
  "$@"; status=$?
  local verdict=ok
  [ $status -eq 0 ] || { verdict="FAILED ($status)"; failed=1; }
  summary+=("$(printf '%-22s %5ss  %s' "$name" $((SECONDS - start)) "$verdict")")
  return $status
}
finish() {
  session_stop
  echo
  echo "make windows: summary"
  printf '  %s\n' "${summary[@]}"
  [ -f "$KELVORA_CACHE/qtbase-times.txt" ] && sed 's/^/  /' "$KELVORA_CACHE/qtbase-times.txt"
  [ -d "$QT_PREFIX" ] && echo "  cache $KELVORA_CACHE: $(du -sh "$KELVORA_CACHE" | cut -f1) (Qt $(du -sh "$QT_PREFIX" | cut -f1))"
  if [ $failed -eq 0 ]; then echo "make windows: all passed"; else echo "make windows: FAILED"; fi
  exit $failed
}
trap finish EXIT

configure() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" \
    -DKELVORA_WINDOWS_PREVIEW=ON \
    -DCMAKE_PREFIX_PATH="$QT_PREFIX;$GTEST_PREFIX" \
    -DQT_HOST_PATH="$QT_HOST_PATH" -DQT_HOST_PATH_CMAKE_DIR="$QT_HOST_CMAKE_DIR" >"$build/configure.log" ||
    { cat "$build/configure.log"; return 1; }
}

# Programs started from the build folder find Qt's and the compiler's DLLs through WINEPATH, and Qt
# finds its plugins beside its own DLLs (../plugins). QT_* variables would not help: wine drops them.
run_built() {
  local path="" dir
  for dir in "$QT_PREFIX/bin" $(mingw_runtime_dlls | xargs -n1 dirname | sort -u); do
    path+="${path:+;}$(windows_path "$dir")"
  done
  WINEPATH="$path" wine "$@"
}

# The platform layer's tests and the pictures the program embeds, as the cross-built Qt reads them.
platform_tests() {
  run_built "$build/bin/kelvora_desktop_tests.exe" --gtest_brief=1 &&
    run_built "$build/bin/kelvora_logo_tests.exe" --gtest_brief=1
}

# The program in its work folder as a user starts it, used and read back by the probe from another
# process, then closed.
program_end_to_end() {
  local work="$build/end-to-end" output
  rm -rf "$work" && plant_browser_folders "$work"
  output=$(cd "$work" && run_built "$build/bin/kelvora_probe.exe" --start "$(windows_path "$build/bin/kelvora.exe")" 2>&1)
  local status=$?
  printf '%s\n' "$output" | tr -d '\r'
  if browser_folders_cleared "$work"; then
    echo "ok   cache and cookie folders of an earlier run deleted, the user-data folder kept"
  else
    echo "FAIL browser folders left as: $(cd "$work" && find cef | sort | tr '\n' ' ')"
    status=1
  fi
  if printf '%s\n' "$output" | grep -q "^kelvora: built without the browser"; then
    echo "ok   it says on standard error that it has no browser"
  else
    echo "FAIL it does not say that it has no browser"
    status=1
  fi
  return $status
}

# What this run changes on the machine outside the build folder and the cache, for the last step:
# wine's menu builder (off in session.sh) would put the installed Start-menu entries, which name this
# run's wine prefix, into this user's menus; apt's sources stay as they were (qtbase.sh fetches with
# a configuration of its own). Other runs on the machine, with prefixes of their own, do not count.
run_stamp="$build/.run-started"
touch "$run_stamp"
left_behind() {
  local found
  found=$(grep -rlsF "$build/wine/prefix" "$HOME/.local/share/applications"
          find /etc/apt/sources.list /etc/apt/sources.list.d -newer "$run_stamp" 2>/dev/null)
  [ -z "$found" ] && echo "ok   no menu entries for this run's wine programs, nothing new in apt's sources" && return 0
  echo "FAIL left behind:"
  sed 's/^/       /' <<<"$found"
  return 1
}

# The administrator's settings as an administrator sets them, with reg.exe and in %ProgramData%, read
# back through --version: the policy value wins over the file, and a refused one stops the start.
program_settings() {
  local key='HKLM\Software\Policies\Kelvora' folder="$WINEPREFIX/drive_c/ProgramData/Kelvora" status=0
  expect() {  # description, expected output, then the registry value or nothing
    local what=$1 wanted=$2 output
    wine reg delete "$key" /f >/dev/null 2>&1
    [ $# -gt 2 ] && wine reg add "$key" /v ServiceBaseAddress /t REG_SZ /d "$3" /f >/dev/null 2>&1
    output=$(run_built "$build/bin/kelvora.exe" --version 2>&1 | tr -d '\r' | grep -v '^Kelvora ')
    if [ "$output" = "$wanted" ]; then echo "ok   $what: $output"; else
      echo "FAIL $what: $output (expected: $wanted)"; status=1; fi
  }
  rm -rf "$folder"
  local direct=$'\n''Network: direct connections'
  local built_in="Service address: $(service_address) (built in)$direct"
  [ "$(service_address)" = http://classroom.kelvora.test ] && built_in+=$'\n'"Warning: built-in demo address: set \
ServiceBaseAddress in $key or C:\\ProgramData\\Kelvora\\kelvora.conf"
  expect "built in without settings" "$built_in"
  mkdir -p "$folder" && printf '# set by the administrator\r\nServiceBaseAddress=https://file.example\r\n' >"$folder/kelvora.conf"
  expect "the file in %ProgramData%" 'Service address: https://file.example (C:\ProgramData\Kelvora\kelvora.conf, line 2)'"$direct"
  expect "the policy value before the file" "Service address: https://policy.example ($key)$direct" https://policy.example
  expect "a refused policy value" "$key: ServiceBaseAddress has the path \"/school\"; give only the scheme and the host, with an optional port" \
    https://policy.example/school
  wine reg delete "$key" /f >/dev/null 2>&1
  rm -rf "$folder"
  return $status
}
service_address() { sed -n 's/^KELVORA_SERVICE_BASE_ADDRESS:[A-Z]*=//p' "$build/CMakeCache.txt"; }

# An installer of version 0.9.0 from the same files and one more, which the current version lacks,
# built as a release is: signed (by a stand-in that notes what it was given, checked here) and with
# the Visual C++ runtime's installer (a stand-in that ends with $KELVORA_VCREDIST_STATUS, checked by
# the round trip).
old_installer() {
  local old="$build/old" stage="$build/old/stage"
  rm -rf "$old" && mkdir -p "$old" && cp -r "$build/packaging/windows/stage" "$stage" &&
    echo "0.9.0" >"$stage/kelvora-0.9-only.dat" &&
    printf '#!/bin/sh\necho "$1" >>"%s/signed.txt"\n' "$old" >"$old/sign.sh" && chmod +x "$old/sign.sh" &&
    printf '#include <stdlib.h>\nint main(void) { return atoi(getenv("KELVORA_VCREDIST_STATUS")); }\n' >"$old/vc_redist.c" &&
    "$MINGW-gcc" -O -o "$old/vc_redist.x64.exe" "$old/vc_redist.c" &&
    cmake -DSTAGE="$stage" -DOUTPUT="$old/uninstall-files.nsh" -P "$root/packaging/windows/UninstallList.cmake" &&
    makensis -V2 -DVERSION=0.9.0 -DSTAGE="$stage" -DUNINSTALL_FILES="$old/uninstall-files.nsh" \
      -DICON="$build/resources/kelvora.ico" -DSETTINGS="$root/packaging/windows/kelvora.conf" \
      -DVCREDIST="$old/vc_redist.x64.exe" -DSIGN="$old/sign.sh" \
      -DOUTFILE="$old/Kelvora-0.9.0-setup.exe" "$root/packaging/windows/kelvora.nsi" || return
  # The uninstaller first, in a file of makensis's own, then the installer.
  if [ "$(wc -l <"$old/signed.txt")" -eq 2 ] && [ "$(tail -1 "$old/signed.txt")" = "$old/Kelvora-0.9.0-setup.exe" ]; then
    echo "ok   the installer and its uninstaller signed as makensis makes them"
  else
    echo "FAIL signed: $(tr '\n' ' ' <"$old/signed.txt")"
    return 1
  fi
}

# The end of the desktop session as Windows delivers it to the program's windows.
program_session_end() {
  local work="$build/session-end"
  rm -rf "$work" && plant_browser_folders "$work"
  (cd "$work" && run_built "$build/bin/kelvora_probe.exe" --session-end "$(windows_path "$build/bin/kelvora.exe")") 2>&1 |
    tr -d '\r' | grep -v '^kelvora: built without the browser'
}

step "packages" "$root/scripts/install-deps.sh" windows || exit
step "qtbase" "$root/scripts/windows/qtbase.sh" || exit
step "googletest" "$root/scripts/windows/googletest.sh" || exit
step "configure" configure || exit
step "build" cmake --build "$build" --parallel "$JOBS" || exit
step "installer" cmake --build "$build" --target windows_installer || exit
step "earlier installer" old_installer || exit
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
step "desktop, new prefix" session_start "$build/wine" || exit
step "unit tests" run_built "$build/bin/kelvora_unit_tests.exe" --gtest_brief=1
step "platform tests" platform_tests
step "window check" run_built "$build/bin/kelvora_window_check.exe"
step "program end to end" program_end_to_end
step "resources" run_built "$build/bin/kelvora_probe.exe" --resources "$version" "$(windows_path "$build/bin/kelvora.exe")" \
  "$(windows_path "$build/bin/kelvora-launcher.exe")" "$(windows_path "$build/Kelvora-$version-setup.exe")"
step "settings" program_settings
step "log-off" program_session_end
step "installer round trip" "$root/scripts/windows/installer-roundtrip.sh" "$build/Kelvora-$version-setup.exe" \
  "$build/old/Kelvora-0.9.0-setup.exe" "$build/Kelvora-$version.msi" "$build/bin/kelvora_probe.exe" "$root/packaging/windows/uninstall-silently.bat" \
  "$build/roundtrip"
step "nothing left behind" left_behind
