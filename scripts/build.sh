#!/usr/bin/env bash
# Configures and builds everything into build/ (or $QV_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QV_BUILD_DIR:-build}
if [ -f web/package.json ]; then
  (cd web && { [ -d node_modules ] || npm ci --no-audit --no-fund; } && npm run --silent build)
fi
cmake -S . -B "$build_dir" -G Ninja -DQV_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir"
