#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; quick when all are there.
set -euo pipefail

packages=(
  # build
  g++ make cmake pkg-config libgtest-dev googletest
  qt6-base-dev qt6-base-private-dev qt6-svg-dev qt6-declarative-dev
  qt6-webengine-dev qt6-webengine-private-dev libqt6webenginecore6-bin
  qml6-module-qtwebengine qml6-module-qtwebengine-controlsdelegates
  libxkbcommon-dev libxcb1-dev libxcb-shape0-dev
  # fuzzing: clang, and libFuzzer with the sanitizer runtimes (only a recommendation of clang)
  clang libclang-rt-14-dev
  # run and test: a real X server, window manager and the tools that drive them
  xvfb xauth openbox xdotool x11-utils wmctrl imagemagick python3 fonts-dejavu-core
  # the service speaks Chinese
  fonts-wqy-microhei
  desktop-file-utils
  # the Debian package: build, lint and check it
  dpkg-dev file lintian devscripts appstream
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
