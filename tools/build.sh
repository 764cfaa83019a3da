#!/usr/bin/env bash
# Configures and builds with a preset (default: linux): the program only, as
# running and installing need it; with --tests, the tests as well.
# Usage: tools/build.sh [--tests] [preset]
set -euo pipefail
cd "$(dirname "$0")/.."
testing=OFF
if [[ "${1:-}" == --tests ]]; then
    testing=ON
    shift
fi
preset="${1:-linux}"
# The presets build the tests; what is set here wins, both ways, so one build
# directory serves the run command and the test command in turn. A preset's
# settings for its tests go unused in a build without them.
cmake --preset "$preset" -DBUILD_TESTING="$testing" --no-warn-unused-cli >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
