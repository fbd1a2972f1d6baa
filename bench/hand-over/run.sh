#!/usr/bin/env bash
# Hand-over benchmark: the time from pressing 登录 to the conversation list, in the host and in Debian's Chromium
# on the same built client, alternately; prints the host/Chromium ratio per round and its median per pass.
#   scripts/build && bench/hand-over/run.sh          # ROUNDS=5 PASSES=2 SETTLE_MS=3000
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
for binary in build/host/ovix-im build/devserver/devserver client/dist/index.html; do
  [ -e "$root/$binary" ] || { echo "hand-over: $binary is missing, run scripts/build first" >&2; exit 1; }
done
cd "$root/bench"
[ -d node_modules/playwright-core ] || npm ci --silent
exec node hand-over/run.mjs "$@"
