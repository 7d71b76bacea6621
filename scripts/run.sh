#!/usr/bin/env bash
# Sets up a fresh machine, builds Vesmira and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/ensure-setup.sh"
bash "$here/scripts/build.sh" -DVESMIRA_BUILD_TESTS=OFF -DVESMIRA_BUILD_BENCH=OFF
exec "${VESMIRA_BUILD_DIR:-$here/build}/bin/Vesmira" "$@"
