#!/usr/bin/env bash
# Sets up a fresh machine, builds Vesmira with its tests and runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VESMIRA_BUILD_DIR:-$here/build}
bash "$here/scripts/ensure-setup.sh"
bash "$here/scripts/build.sh" -DVESMIRA_BUILD_TESTS=ON -DVESMIRA_BUILD_BENCH=OFF
cd "$build"
# A virtual X server for the tests that need a real window; the rest run offscreen.
exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j"$(nproc)" "$@"
