#!/usr/bin/env bash
# Installs what the benchmarks need beyond building and testing: Debian's chromium, which the
# start-up benchmark compares against, and gdb, through which the soak asks the allocator. The tests
# need neither, so scripts/install-deps.sh does not name them.
set -euo pipefail

packages=(chromium gdb)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing for the benchmarks: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
