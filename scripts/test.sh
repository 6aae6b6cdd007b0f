#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test; ends with one "N passed, N failed" line.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build_dir=${QV_BUILD_DIR:-build}
passed=0
failed=0
status=0

tally() {  # tally PASSED FAILED
  passed=$((passed + $1))
  failed=$((failed + $2))
  [ "$2" -eq 0 ] || status=1
}

bash scripts/install-deps.sh || { echo "installing the system packages failed"; exit 1; }
if [ -f web/package.json ]; then
  (cd web && npm ci --no-audit --no-fund) || { echo "npm ci failed"; exit 1; }
fi
# No debug information: on a cold machine it costs a third of the compile time, and no test reads it. No
# benchmarks either: no test runs them, and they are an eighth of a cold build.
bash scripts/build.sh -DQV_BENCH=OFF -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" || { echo "the build failed"; echo "0 passed, 1 failed"; exit 1; }

# C++ tests
ctest_log=$(mktemp)
(cd "$build_dir" && ctest --output-on-failure -j"$(nproc)" --timeout 600) 2>&1 | tee "$ctest_log"
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$ctest_log" | tail -1)
if [ -n "$summary" ]; then
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  bad=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$summary")
  tally $((total - bad)) "$bad"
else
  tally 0 1
fi
rm -f "$ctest_log"

# The page's unit and end-to-end tests report their counts through scripts/web-tests.sh.
if [ -f scripts/web-tests.sh ]; then
  web_log=$(mktemp)
  bash scripts/web-tests.sh 2>&1 | tee "$web_log"
  counts=$(tail -1 "$web_log")
  rm -f "$web_log"
  if [[ "$counts" =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
    tally "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
  else
    tally 0 1
  fi
fi

cd "$root"
echo "$passed passed, $failed failed"
exit $status
