#!/usr/bin/env bash
# Starts the app against the local devstack; starts the devstack too unless
# one is already listening.
set -euo pipefail
cd "$(dirname "$0")/.."
app=${1:-build/velka-chat}
if (exec 3<>/dev/tcp/127.0.0.1/54321) 2>/dev/null; then
  exec "$app"
fi
exec scripts/with-devstack.sh bash -c 'grep -v "devstack ready" "$VELKA_DEVSTACK_LOG"; "$0"' "$app"
