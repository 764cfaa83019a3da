#!/usr/bin/env bash
# Installs what the viewer needs, builds it and runs it.
#
# Without a reachable display it runs the viewer on a virtual X server instead,
# dismisses the start-up box, saves a screenshot of the window and a short
# animation of the spinning shell, and prints where they are.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-dependencies.sh"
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
source "$top/tools/xvfb.sh"
source "$top/tools/headless.sh"
frames=$(mktemp -d)
trap 'stop_viewer_headless; rm -rf "$frames"' EXIT
start_viewer_headless "$viewer"
sleep 1 # let it spin a little

screenshot="${SHELL_VIEWER_SCREENSHOT:-$top/build/shell-viewer-screenshot.png}"
animation="${SHELL_VIEWER_ANIMATION:-$top/build/shell-viewer-spinning.gif}"
seconds="${SHELL_VIEWER_ANIMATION_SECONDS:-8}"

capture_window "$frames/still.xwd"
# As many captures as the machine manages; each frame of the animation lasts
# as long as a capture took, so it plays at the speed the viewer spun.
delay=$(record_window "$frames/spin" "$seconds")
stop_viewer_headless

convert "$frames/still.xwd" "$screenshot"
convert -delay "$delay" -loop 0 "$frames"/spin/frame-*.xwd -resize 360x360 -layers Optimize "$animation"
echo "Screenshot of the viewer window: $screenshot"
echo "Animation of the spinning shell: $animation"
