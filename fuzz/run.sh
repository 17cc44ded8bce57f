#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given time on its corpus.
# Usage: fuzz/run.sh [seconds per target, default 60]
# FUZZ_BUILD is the build folder (default build/fuzz). Each corpus lives in
# $FUZZ_BUILD/corpus/<target>, starts from fuzz/seeds/<target> and grows from run to run; an input
# that breaks a property is kept in $FUZZ_BUILD/crashes.
set -euo pipefail

seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds per target]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
build=${FUZZ_BUILD:-$here/../build/fuzz}
targets=(login_state prestart_message settings_file tab_geometry)

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

final_stat() { sed -n "s/^stat::$1: *//p" "$2"; }

status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  crashes=$build/crashes
  log=$build/$target.log
  mkdir -p "$corpus" "$crashes"
  cp "$here/seeds/$target/"* "$corpus/"

  # Text targets have a dictionary of their words; binary ones do without.
  dict=()
  [ ! -e "$here/$target.dict" ] || dict=(-dict="$here/$target.dict")
  if ! "$build/${target}_fuzz" "$corpus" "${dict[@]}" -max_total_time="$seconds" \
         -print_final_stats=1 -artifact_prefix="$crashes/$target-" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "$target: FAILED after $seconds s at most; the input is in $crashes/ (full log: $log)"
    status=1
    continue
  fi
  files=$(find "$corpus" -type f | wc -l)
  bytes=$(du -sb "$corpus" | cut -f1)
  printf '%-17s %4d s  %10d executions (%d/s)  corpus %d files, %d bytes\n' \
    "$target" "$seconds" "$(final_stat number_of_executed_units "$log")" \
    "$(final_stat average_exec_per_sec "$log")" "$files" "$bytes"
done
exit $status
