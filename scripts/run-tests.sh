#!/usr/bin/env bash
# Runs the test layers and prints one closing line "N passed, N failed"
# (with the linters' findings when the lint layer ran).
#   scripts/run-tests.sh [BUILD_DIR] [lint|native|page|devstack|e2e ...]
# C++ and end-to-end tests run inside a throwaway desktop session; the
# end-to-end layer also starts the local devstack.
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath -m "${1:-build}")
shift || true
# The end-to-end tests drive the binary of this build directory.
export VELKA_APP_BINARY="$build_dir/velka-chat"
layers=("$@")
[ ${#layers[@]} -gt 0 ] || layers=(lint native page devstack e2e)

results=$(mktemp -d /tmp/velka-results.XXXXXX)
trap 'rm -rf "$results"' EXIT
failed_layers=()

# Vitest prints as usual and also writes the JSON report the summary reads,
# and the tests that passed only on a retry into VELKA_RETRIED_TESTS_FILE.
report() { echo --reporter=default --reporter="$PWD/scripts/vitest-retries-reporter.mjs" --reporter=json --outputFile.json="$results/$1.json"; }
export VELKA_RETRIED_TESTS_FILE="$results/retried.txt"
touch "$VELKA_RETRIED_TESTS_FILE" && chmod 666 "$VELKA_RETRIED_TESTS_FILE"

run_layer() {
  local name=$1
  shift
  echo "=== $name ==="
  if ! "$@"; then failed_layers+=("$name"); fi
}

# A linter that ends without leaving its count (it could not run) counts as one problem.
run_linter() {
  local name=$1 count="$results/$1.lint.json"
  shift
  run_layer "$name" "$@" "$count"
  [ -f "$count" ] || echo '{"problems":1}' >"$count"
}

for layer in "${layers[@]}"; do
  case "$layer" in
    lint)
      run_linter eslint node scripts/eslint-report.mjs
      run_linter clang-tidy node scripts/clang-tidy-report.mjs "$build_dir"
      run_linter format node scripts/format-report.mjs ;;
    native)
      run_layer native scripts/with-test-session.sh \
        ctest --test-dir "$build_dir" --output-on-failure --output-junit "$results/ctest.xml" ;;
    page)
      run_layer page npx vitest run $(report page)
      run_layer page-devstack scripts/with-devstack.sh \
        npx vitest run --config vitest.devstack.config.ts $(report page-devstack)
      run_layer browser npx vitest run --config vitest.browser.config.ts $(report browser) ;;
    devstack)
      run_layer devstack npm --prefix tools/devstack test -- $(report devstack) ;;
    e2e)
      run_layer e2e scripts/with-test-session.sh scripts/with-devstack.sh \
        npx vitest run --config vitest.e2e.config.ts $(report e2e)
      # The Wayland session runs the tests as its own user, who writes the report
      # and cannot write node_modules (so the config is not bundled there).
      echo "{}" >"$results/e2e-wayland.json" && chmod 666 "$results/e2e-wayland.json"
      chmod 755 "$results"
      run_layer e2e-wayland scripts/with-devstack.sh scripts/with-wayland-session.sh \
        npx vitest run --configLoader runner --config vitest.e2e.config.ts $(report e2e-wayland) e2e/wayland-*.e2e.test.ts ;;
    *) echo "unknown test layer: $layer" >&2; exit 2 ;;
  esac
done

node scripts/summarize-results.mjs "$results"
summary=$?
if [ ${#failed_layers[@]} -gt 0 ]; then
  echo "failed layers: ${failed_layers[*]}"
  exit 1
fi
exit $summary
