#!/usr/bin/env bash
# Text recognition benchmark: builds the recognition tool and this program, then reads a set of
# generated screenshots with the tool and prints the character error rate per kind of picture.
#   bench/ocr-reading/run.sh [--show] [--keep DIR] [--only NAME-PART]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${OVIX_BUILD_DIR:-$root/build}/bench-ocr-reading
[ -f "$build/build.ninja" ] || cmake -S "$root/bench/ocr-reading" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${OVIX_JOBS:-2}" --target ocr-reading >/dev/null
exec "$build/ocr-reading" "$@"
