#!/usr/bin/env bash
# Push fan-out benchmark: builds the reference server and this program, then measures messages
# sent over REST and delivered to 1, 10 and 100 bound push connections on loopback.
#   bench/push-fanout/run.sh [--messages N] [--receivers 1,10,100] [--window W]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${OVIX_BUILD_DIR:-$root/build}
jobs=${OVIX_JOBS:-2}

for dir in devserver bench-push-fanout; do
  src=$root/devserver; [ "$dir" = bench-push-fanout ] && src=$root/bench/push-fanout
  [ -f "$build/$dir/build.ninja" ] || cmake -S "$src" -B "$build/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
done
cmake --build "$build/devserver" -j "$jobs" --target devserver >/dev/null
cmake --build "$build/bench-push-fanout" -j "$jobs" --target push-fanout >/dev/null
exec "$build/bench-push-fanout/push-fanout" --server "$build/devserver/devserver" "$@"
