#!/usr/bin/env bash
# Installs what the viewer needs, builds it and runs it.
#
# Without a reachable display it runs the viewer on a virtual X server instead,
# dismisses the start-up box, saves a screenshot of the window and a short
# animation of the spinning shell, and prints where they are.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-dependencies.sh"
echo "shell-viewer: building build/linux" >&2
"$top/tools/build.sh" linux >/dev/null
viewer="$top/build/linux/app/shell-viewer"

display_reachable() {
    [[ -n "${WAYLAND_DISPLAY:-}" ]] && return 0
    [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1
}

if display_reachable; then
    exec "$viewer"
fi

echo "No display is reachable: running the viewer on a virtual X server." >&2
exec python3 "$top/tools/demo.py" --build "$top/build/linux"
