#!/usr/bin/env bash
# Runs the benchmarks; each prints its figures. Nothing here fails on timing.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath -m "${1:-build}")
scripts/with-test-session.sh npx tsx bench/startup.bench.ts "$build_dir"
scripts/with-test-session.sh scripts/with-devstack.sh npx tsx bench/voice-capture.bench.ts "$build_dir"
npx tsx bench/lip-sync.bench.ts
scripts/with-test-session.sh scripts/with-devstack.sh npx tsx bench/avatar.bench.ts
for bench in auth_storage_bench capture_bench; do
  path=$(find "$build_dir" -name "$bench" -type f -perm -u+x | head -n1)
  [ -n "$path" ] && scripts/with-test-session.sh "$path"
done
exit 0
