#!/usr/bin/env bash
# Builds and runs every benchmark; each prints "name: figure unit (target: ...)".
# A benchmark that fails is reported and the others still run; the script
# then ends with a failure.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VESMIRA_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESMIRA_BUILD_BENCH=ON >/dev/null || exit 1
cmake --build "$build" -j"$(nproc)" || exit 1
export QT_QPA_PLATFORM=offscreen SDL_AUDIO_DRIVER=dummy
failed=0
# Only the programs: the build folder also holds CMake's own folders named
# after them (bench_*_autogen), which are executable too.
for b in "$build"/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "!! $(basename "$b") failed with status $status"
        failed=1
    fi
done
exit "$failed"
