# Shared by the Windows scripts: where the cross-built libraries are cached, and the compiler.
# Sourced, not run.

KELVORA_CACHE=${KELVORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvora}
MINGW=x86_64-w64-mingw32
QT_VERSION=6.4.2
QT_PREFIX=$KELVORA_CACHE/qt-$QT_VERSION-mingw64
GTEST_PREFIX=$KELVORA_CACHE/googletest-mingw64
# Debian's own Qt, whose moc, rcc and uic the cross build uses.
QT_HOST_PATH=/usr
QT_HOST_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
JOBS=${JOBS:-$(nproc)}
WINDOWS_SCRIPTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
TOOLCHAIN_FILE=$(cd "$WINDOWS_SCRIPTS/../../cmake" && pwd)/toolchain-mingw-w64.cmake

# The runtime DLLs every program from this compiler needs beside it.
mingw_runtime_dlls() {
  local gcc_dir
  gcc_dir=$(dirname "$("$MINGW-g++" -print-libgcc-file-name)")
  printf '%s\n' "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" "/usr/$MINGW/lib/libwinpthread-1.dll"
}

# A stamp records how a cached tree was made; a tree whose stamp differs is made again.
stamp_matches() {  # stamp-file expected-content
  [ -f "$1" ] && [ "$(cat "$1")" = "$2" ]
}

# A folder with what an earlier run would have left, planted where the program keeps its browser folders.
plant_browser_folders() {  # folder
  mkdir -p "$1/cef/cache/Cache_Data" "$1/cef/cookies" "$1/cef/User Data"
  echo x >"$1/cef/cache/Cache_Data/data_0"
  echo x >"$1/cef/cookies/Cookies"
  echo x >"$1/cef/User Data/kept"
}
# True when a program started in a folder planted so deleted the cache and cookies and kept the rest.
browser_folders_cleared() {  # folder
  [ ! -e "$1/cef/cache" ] && [ ! -e "$1/cef/cookies" ] && [ -f "$1/cef/User Data/kept" ]
}
