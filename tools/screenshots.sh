#!/usr/bin/env bash
# Regenerates the README's pictures: the real viewer on a private virtual X
# server, turned by a mouse drag so that the cut through the whorls shows,
# captured from the X server (tools/demo.py).
#   docs/screenshot.png               the window, at half size
#   docs/screenshot-fog-wireframe.png the same view with `f`, then with `p`
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-dependencies.sh"
"$top/tools/build.sh" linux >/dev/null

exec python3 "$top/tools/demo.py" --build "$top/build/linux" --readme-pictures "$top/docs"
