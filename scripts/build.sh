#!/usr/bin/env bash
# Configures and builds everything into build/ (or $QV_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QV_BUILD_DIR:-build}
# QV_SITE_URL in the environment sets the about box's web site (also when the build folder exists).
site=()
[ -z "${QV_SITE_URL+set}" ] || site=("-DQV_SITE_URL=$QV_SITE_URL")
cmake -S . -B "$build_dir" -G Ninja -DQV_WERROR=ON "${site[@]}" "$@" >/dev/null
cmake --build "$build_dir"
