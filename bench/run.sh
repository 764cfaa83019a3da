#!/usr/bin/env bash
# Builds the viewer (the bench preset: as the linux preset, RelWithDebInfo) with
# the benchmark tools, then runs the benchmarks under a private Xvfb and prints
# the figures. Not part of the test suite.
# Usage: bench/run.sh [--rounds N] [--side-by-side N] [--seconds S] [--warmup FRAMES]
#        [--starts N] [--stamped-starts N] [--skip-vertex-arrays] [--skip-allocations]
#        [--startup-only]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build/bench"
"$top/tools/install-dependencies.sh" --tests # python3 and the X tools the driver uses
cd "$top"
cmake --preset bench >/dev/null
cmake --build --preset bench -j 2 >/dev/null
unset WAYLAND_DISPLAY
exec python3 "$top/bench/bench.py" --build "$build" "$@"
