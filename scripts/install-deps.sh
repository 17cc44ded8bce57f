#!/usr/bin/env bash
# Installs the Debian packages that building and running need, and with an argument those of the
# tests, of `make windows` or of the benchmarks; quick when all are there.
set -euo pipefail

# Building and running (`make build`, `make run`): with no argument.
packages=(
  # build
  g++ make cmake pkg-config libgtest-dev googletest
  qt6-base-dev qt6-base-private-dev qt6-svg-dev qt6-declarative-dev
  qt6-webengine-dev qt6-webengine-private-dev libqt6webenginecore6-bin
  qml6-module-qtwebengine qml6-module-qtwebengine-controlsdelegates
  libxkbcommon-dev libxcb1-dev libxcb-shape0-dev libnss3-dev libfontconfig-dev
  # run: the system's certificate authorities for NSS, and the service speaks Chinese
  p11-kit-modules ca-certificates fonts-wqy-microhei
  # run without a display: a real X server, window manager and panel, and the tools that drive them
  xvfb xauth openbox tint2 dbus-daemon xdotool x11-utils x11-xserver-utils wmctrl imagemagick
  python3 fonts-dejavu-core
)
case "${1:-}" in
  # `make test`: what only the tests need
  test) packages+=(
    # fuzzing: clang, and libFuzzer with the sanitizer runtimes (only a recommendation of clang)
    clang libclang-rt-14-dev
    # the window managers of the common desktops, GNOME's Wayland session
    xfwm4 kwin-x11 mutter marco mate-settings-daemon-common xwayland
    # screen lockers the restore tab must never show over
    i3lock xsecurelock xscreensaver
    # Qt's Wayland platform, as a GNOME machine may have it: the program must stay on X11 all the same
    qt6-wayland
    # more classroom desktops: KDE Plasma on Wayland (with python3-dbus for its screenshots),
    # Cinnamon (muffin needs cinnamon-settings-daemon's schemas), LXQt's panel, i3; picom for openbox
    kwin-wayland python3-dbus muffin cinnamon-settings-daemon lxqt-panel i3-wm picom
    desktop-file-utils
    # the Debian package: build, lint and check it; a school's certificate authority made for a test
    dpkg-dev file lintian devscripts appstream openssl
  ) ;;
  # `make windows` only: the cross compiler, ninja for the Qt build, wine, NSIS and wixl (the MSI)
  windows) packages+=(g++-mingw-w64-x86-64-posix ninja-build wine wine64 nsis wixl) ;;
  # `make bench` and `make soak` only: Debian's chromium, which the start-up benchmark compares
  # against, gdb, through which the soak asks the allocator, and matplotlib for the benchmark's
  # chart; never the tests
  bench) packages+=(chromium gdb python3-matplotlib) ;;
  "") ;;
  *) echo "usage: $0 [test|windows|bench]" >&2; exit 2 ;;
esac

# One query for all: packages dpkg has never heard of are missing too.
installed=" $(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null |
              awk '$2 == "installed" { printf "%s ", $1 }' || true)"
missing=()
for p in "${packages[@]}"; do
  [[ $installed == *" $p "* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine's automatic updates may hold the package locks for a while. apt-get waits for
# dpkg's lock (up to ten minutes) when told to; `update` does not wait for the lists' lock, and
# fails at once while another update runs, so it is tried again for a few minutes.
apt=($sudo apt-get -q -o DPkg::Lock::Timeout=600)
attempts=12
for ((attempt = 1; ; attempt++)); do
  "${apt[@]}" update && break
  [ "$attempt" -lt "$attempts" ] || exit 1
  echo "apt-get update failed; trying again in 15 s ($attempt of $attempts)" >&2
  sleep 15
done
"${apt[@]}" install -y --no-install-recommends "${missing[@]}"
