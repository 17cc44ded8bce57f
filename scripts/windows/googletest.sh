#!/usr/bin/env bash
# Cross-builds GoogleTest for 64-bit Windows from Debian's source in /usr/src/googletest, once, into the
# cache. Skipped when the cache is complete.
set -euo pipefail
. "$(dirname "$0")/common.sh"

version="$(dpkg-query -W -f='${Version}' googletest), toolchain $(sha256sum <"$TOOLCHAIN_FILE" | cut -c1-16)"
stamp="$GTEST_PREFIX/.kelvora-complete"
if stamp_matches "$stamp" "googletest $version"; then
  echo "googletest: cached in $GTEST_PREFIX"
  exit 0
fi

build="$KELVORA_CACHE/googletest-build"
rm -rf "$build" "$GTEST_PREFIX"
log="$KELVORA_CACHE/googletest-build.log"
{
  cmake -S /usr/src/googletest -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" \
    -DCMAKE_INSTALL_PREFIX="$GTEST_PREFIX" -DBUILD_GMOCK=OFF &&
  cmake --build "$build" --parallel "$JOBS" &&
  cmake --install "$build"
} >"$log" 2>&1 || { tail -40 "$log" >&2; exit 1; }
rm -rf "$build"
echo "googletest $version" >"$stamp"
