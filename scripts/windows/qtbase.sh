#!/usr/bin/env bash
# Cross-builds Qt's base modules for 64-bit Windows with mingw-w64, once, into the cache, from Debian's
# own source of the Qt the host has (so its moc, rcc and uic match). Skipped when the cache is complete.
set -euo pipefail
. "$(dirname "$0")/common.sh"

host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
case $host_version in
  "$QT_VERSION"+*) ;;
  *) echo "qtbase.sh: the host's Qt is $host_version, not $QT_VERSION" >&2; exit 1 ;;
esac

configure_args=(
  -prefix "$QT_PREFIX" -release -xplatform win32-g++
  -qt-host-path "$QT_HOST_PATH"
  -nomake examples -nomake tests
  # Debian's source leaves out src/3rdparty/wintab.
  -no-feature-tabletevent
  -no-dbus -no-feature-sql -no-feature-network -no-feature-concurrent -no-feature-xml
  --
  -G Ninja
  -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE"
  -DQT_HOST_PATH_CMAKE_DIR="$QT_HOST_CMAKE_DIR"
)
stamp="$QT_PREFIX/.kelvora-complete"
# The toolchain by its content, so that the same cache serves every clone.
stamp_content="qtbase $host_version: ${configure_args[*]/$TOOLCHAIN_FILE/toolchain $(sha256sum <"$TOOLCHAIN_FILE" | cut -c1-16)}"
if stamp_matches "$stamp" "$stamp_content"; then
  echo "qtbase: cached in $QT_PREFIX"
  exit 0
fi

src_root="$KELVORA_CACHE/src"
src="$src_root/qt6-base-$host_version"
build="$KELVORA_CACHE/qtbase-build"
# Each step's time goes to qtbase-times.txt, which make-windows.sh shows in its summary.
times="$KELVORA_CACHE/qtbase-times.txt"
mkdir -p "$KELVORA_CACHE"
echo "qtbase built $(date -u +%FT%TZ) with $JOBS jobs:" >"$times"
current='' since=$SECONDS
step() {
  [ -n "$current" ] && printf '  %-10s %5ss\n' "$current" $((SECONDS - since)) >>"$times"
  current=$1 since=$SECONDS
  [ "$1" = done ] || echo "== qtbase: $1"
}

if [ ! -f "$src/.kelvora-unpacked" ]; then
  step fetch
  : >"$KELVORA_CACHE/qtbase-fetch.log"
  # apt-get source needs a deb-src entry for the archive the host's Qt came from. It gets one in an
  # apt configuration of its own in the cache, so that the machine's sources and lists stay as they are.
  read -r uri suite < <(apt-cache policy qt6-base-dev | awk -v v="$host_version" '
    $1 == v || ($1 == "***" && $2 == v) { found = 1; next }
    found && $2 ~ /^[a-z]+:\/\// { print $2, $3; exit }
    found && $1 !~ /^[0-9]+$/ { exit }')
  [ -n "${uri:-}" ] || { echo "qtbase.sh: no archive serves qt6-base-dev $host_version" >&2; exit 1; }
  # The binary entry's key, where the machine names one, checks the source's signature too.
  keyring=$(awk -v u="$uri" 'BEGIN { RS = ""; FS = "\n" }
    index($0, u) { for (i = 1; i <= NF; i++) if ($i ~ /^Signed-By:/) { sub(/^Signed-By: */, "", $i); print $i } }' \
    /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)
  apt_dir="$KELVORA_CACHE/apt"
  rm -rf "$apt_dir" && mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
  echo "deb-src ${keyring:+[signed-by=$keyring] }$uri ${suite%%/*} ${suite#*/}" >"$apt_dir/sources.list"
  apt_private=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/parts"
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
  apt-get "${apt_private[@]}" update -q >>"$KELVORA_CACHE/qtbase-fetch.log" 2>&1 ||
    { cat "$KELVORA_CACHE/qtbase-fetch.log" >&2; rm -rf "$apt_dir"; exit 1; }
  rm -rf "$src_root" && mkdir -p "$src_root"
  # Unpacked into a folder named with the Debian revision too, so that a new revision is a new source.
  (cd "$src_root" && apt-get "${apt_private[@]}" source -q --download-only "qt6-base=$host_version" &&
    dpkg-source -x --no-check ./*.dsc "$src" && rm -f ./*.tar.* ./*.dsc) >>"$KELVORA_CACHE/qtbase-fetch.log" 2>&1 ||
    { tail -20 "$KELVORA_CACHE/qtbase-fetch.log" >&2; rm -rf "$apt_dir"; exit 1; }
  rm -rf "$apt_dir"
  touch "$src/.kelvora-unpacked"
fi

step configure
rm -rf "$build" "$QT_PREFIX" && mkdir -p "$build"
(cd "$build" && "$src/configure" "${configure_args[@]}") >"$KELVORA_CACHE/qtbase-configure.log" 2>&1 ||
  { tail -40 "$KELVORA_CACHE/qtbase-configure.log" >&2; exit 1; }

step build
cmake --build "$build" --parallel "$JOBS" >"$KELVORA_CACHE/qtbase-build.log" 2>&1 ||
  { tail -40 "$KELVORA_CACHE/qtbase-build.log" >&2; exit 1; }

step install
cmake --install "$build" >"$KELVORA_CACHE/qtbase-install.log" 2>&1 ||
  { tail -40 "$KELVORA_CACHE/qtbase-install.log" >&2; exit 1; }
# The source (about 300 MB unpacked) is fetched again in half a minute when the build changes.
rm -rf "$build" "$src_root"
step done
echo "  installed  $(du -sh "$QT_PREFIX" | cut -f1)" >>"$times"
printf '%s\n' "$stamp_content" >"$stamp"
