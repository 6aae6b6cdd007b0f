#!/usr/bin/env bash
# Sets up a fresh machine, builds, and starts the program: the window where a display exists, else the
# loopback server, which prints the address to open in a browser.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build_dir=${QV_BUILD_DIR:-build}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build_dir/src/shell/quorvastile" ]; then
  exec "$build_dir/src/shell/quorvastile"
elif [ -x "$build_dir/src/shell/quorvastile-serve" ]; then
  exec "$build_dir/src/shell/quorvastile-serve" "$@"
fi
echo "The build did not produce build/src/shell/quorvastile or quorvastile-serve." >&2
exit 1
