#!/usr/bin/env bash
# Runs a command with the local devstack (auth, backend, web app) running on
# its default ports; stops it afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
# The ports are fixed, so test runs sharing a machine take turns.
exec 9>"${TMPDIR:-/tmp}/velka-devstack.lock"
flock 9
log=$(mktemp /tmp/velka-devstack.XXXXXX.log)
setsid npm --prefix tools/devstack run --silent start >"$log" 2>&1 &
devstack_pid=$!
stop() { kill -TERM -- "-$devstack_pid" 2>/dev/null || true; wait "$devstack_pid" 2>/dev/null || true; }
trap stop EXIT
for _ in $(seq 300); do
  grep -q "devstack ready" "$log" && break
  if ! kill -0 "$devstack_pid" 2>/dev/null; then cat "$log" >&2; echo "devstack failed to start" >&2; exit 1; fi
  sleep 0.1
done
grep -q "devstack ready" "$log" || { cat "$log" >&2; echo "devstack did not become ready" >&2; exit 1; }
export VELKA_DEVSTACK_LOG="$log"
"$@"
