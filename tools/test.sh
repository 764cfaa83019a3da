#!/usr/bin/env bash
# Installs what building and testing need, builds, and runs the whole test
# suite. The tests that need an X display get one of their own (a private
# Xvfb, tests/support/private_xvfb.py) from ctest; GL tests take DISPLAY's
# where one answers.
# The web preset's suite runs the web build in headless Chromium, beside
# Mesa's frames from the Linux build's parity reference.
# Usage: tools/test.sh [preset]   (linux, linux-asan, linux-tsan, web)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
preset="${1:-linux}"
if [[ "$preset" == web ]]; then
    "$top/tools/install-dependencies.sh" --tests --web
    # Of the Linux build, only what draws Mesa's frames.
    cmake --preset linux -DBUILD_TESTING=ON >/dev/null
    cmake --build --preset linux -j "$(nproc)" --target web_parity_reference
    "$top/tools/build.sh" --tests web
    exec ctest --preset web -j 2 --output-on-failure
fi
"$top/tools/install-dependencies.sh" --tests
"$top/tools/build.sh" --tests "$preset"
unset WAYLAND_DISPLAY
ctest --preset "$preset" -j 2 --output-on-failure
