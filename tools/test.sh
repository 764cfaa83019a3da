#!/usr/bin/env bash
# Installs what building and testing need, builds, and runs the whole test
# suite. GL tests need an X display: without one, a private Xvfb serves.
# Usage: tools/test.sh [preset]   (linux, linux-asan)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
preset="${1:-linux}"
"$top/tools/install-dependencies.sh" --tests
"$top/tools/build.sh" --tests "$preset"

if [[ -z "${DISPLAY:-}" ]] || ! xdpyinfo >/dev/null 2>&1; then
    source "$top/tools/xvfb.sh"
    start_xvfb 1920x1080x24
    trap stop_xvfb EXIT
fi
unset WAYLAND_DISPLAY
ctest --preset "$preset" -j 2
