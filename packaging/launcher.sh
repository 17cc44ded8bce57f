#!/bin/sh
# Starts Kelvora as installed. The program keeps its browser folders relative to the folder it is
# started in, and a menu starts programs in the home folder: so it runs in a folder of its own.
set -e

# Before any change of folder: $0 may be relative (./kelvora, bin/kelvora, a relative PATH entry).
program=$(dirname "$(readlink -f "$0")")/../lib/kelvora/kelvora

# Relative values of XDG_DATA_HOME are invalid and ignored.
case "${XDG_DATA_HOME:-}" in
  /*) data_home=$XDG_DATA_HOME ;;
  *) data_home=$HOME/.local/share ;;
esac
folder=$data_home/kelvora
# New folders are private: the user's cookies live below this one.
(umask 077 && mkdir -p "$folder")
cd "$folder"

# The restore tab must place itself and stay on top, which Wayland does not let a client do.
if [ -n "${WAYLAND_DISPLAY:-}" ] || [ "${XDG_SESSION_TYPE:-}" = wayland ]; then
  QT_QPA_PLATFORM=xcb
  export QT_QPA_PLATFORM
fi

exec "$program" "$@"
