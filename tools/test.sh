#!/usr/bin/env bash
# Installs what building and testing need, builds, and runs the whole test
# suite. The tests that need an X display get one of their own (a private
# Xvfb, tests/support/private_xvfb.py) from ctest; GL tests take DISPLAY's
# where one answers.
# Usage: tools/test.sh [preset]   (linux, linux-asan, linux-tsan)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
preset="${1:-linux}"
"$top/tools/install-dependencies.sh" --tests
"$top/tools/build.sh" --tests "$preset"
unset WAYLAND_DISPLAY
ctest --preset "$preset" -j 2 --output-on-failure
