#!/usr/bin/env bash
# The viewer on a private virtual X server, for machines without a display:
# dismisses the start-up box, lets the shell spin, saves a screenshot of the
# window and a few seconds of the spinning shell as an animated GIF, and
# prints where both are. tools/run.sh calls it when no display is reachable.
#
# Usage: tools/headless-demo.sh VIEWER
# Environment: SHELL_VIEWER_SCREENSHOT, SHELL_VIEWER_ANIMATION (output files),
#              SHELL_VIEWER_ANIMATION_SECONDS (default 8)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
viewer="$1"
screenshot="${SHELL_VIEWER_SCREENSHOT:-$top/build/shell-viewer-screenshot.png}"
animation="${SHELL_VIEWER_ANIMATION:-$top/build/shell-viewer-spinning.gif}"
seconds="${SHELL_VIEWER_ANIMATION_SECONDS:-8}"

source "$top/tools/xvfb.sh"
source "$top/tools/headless.sh"
frames=$(mktemp -d)
trap 'stop_viewer_headless; rm -rf "$frames"' EXIT
start_viewer_headless "$viewer"
sleep 1 # let it spin a little

capture_window "$frames/still.xwd"
# As many captures as the machine manages; each frame of the animation lasts
# as long as a capture took, so it plays at the speed the viewer spun.
delay=$(record_window "$frames/spin" "$seconds")
stop_viewer_headless

convert "$frames/still.xwd" "$screenshot"
convert -delay "$delay" -loop 0 "$frames"/spin/frame-*.xwd -resize 360x360 -layers Optimize "$animation"
echo "Screenshot of the viewer window: $screenshot"
echo "Animation of the spinning shell: $animation"
