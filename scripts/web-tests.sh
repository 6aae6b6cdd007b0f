#!/usr/bin/env bash
# Runs the page's unit tests (vitest + jsdom) and its end-to-end tests (headless Chromium against
# quorvastile-serve from the build folder). The last line is "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build_dir=${QV_BUILD_DIR:-build}
[[ "$build_dir" = /* ]] || build_dir="$root/$build_dir"
export QV_BUILD_DIR="$build_dir"
cd web
[ -d node_modules ] || npm ci --no-audit --no-fund >/dev/null || { echo "npm ci failed"; echo "0 passed, 1 failed"; exit 1; }

passed=0
failed=0
skipped=0
report=$(mktemp)
trap 'rm -f "$report"' EXIT

run_suite() {  # run_suite CONFIG
  rm -f "$report"
  npx vitest run --config "$1" --reporter=default --reporter=json --outputFile.json="$report"
  local code=$? p=0 f=0 s=0
  if [ -s "$report" ]; then
    read -r p f s < <(node -e 'const r=JSON.parse(require("fs").readFileSync(process.argv[1],"utf8"));console.log(r.numPassedTests,r.numFailedTests,r.numPendingTests+r.numTodoTests)' "$report")
  fi
  # A suite that failed without a failing test (a file that did not load) still counts as one failure.
  [ "$code" -eq 0 ] || [ "$f" -gt 0 ] || f=1
  passed=$((passed + p)); failed=$((failed + f)); skipped=$((skipped + s))
}

run_suite vitest.config.ts
run_suite vitest.e2e.config.ts
[ "$skipped" -eq 0 ] || echo "page tests skipped: $skipped"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
