#!/usr/bin/env bash
# Builds and runs every benchmark; each prints "name: figure unit (target: ...)".
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VESMIRA_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESMIRA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen SDL_AUDIO_DRIVER=dummy
for b in "$build"/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
done
