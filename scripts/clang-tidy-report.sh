#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the src/ files of the compile
# database, prints its findings and, given a file, writes their count there
# for the closing summary. Exits 1 on any finding.
#   scripts/clang-tidy-report.sh BUILD_DIR [COUNT_FILE]
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath -m "${1:-build}")
count_file=${2:-}
if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "no compile database in $build_dir (run make build first)" >&2
  exit 2
fi

output=$(run-clang-tidy-16 -p "$build_dir" -j "$(nproc)" -quiet -use-color=false "$PWD/src/" 2>&1)
status=$?
# Findings are the diagnostics that name their check: "file:line:col: warning: text [check]".
findings=$(grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error): .*\[[a-z0-9.,-]+\]$' <<<"$output" | sort -u)
problems=$(grep -c . <<<"$findings")
[ -n "$findings" ] && echo "$findings"
# A file that did not compile, or a run that failed, is a finding too.
if [ "$problems" -eq 0 ] && [ "$status" -ne 0 ]; then
  echo "$output"
  problems=1
fi
echo "clang-tidy: $problems findings"
[ -z "$count_file" ] || echo "{\"linter\":\"clang-tidy\",\"problems\":$problems}" >"$count_file"
[ "$problems" -eq 0 ]
