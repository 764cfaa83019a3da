#!/usr/bin/env bash
# Regenerates the README's pictures: the real viewer on a private virtual X
# server, turned by a mouse drag so that the cut through the whorls shows,
# captured from the X server.
#   docs/screenshot.png               the window, at half size
#   docs/screenshot-fog-wireframe.png the same view with `f`, then with `p`
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-dependencies.sh"
"$top/tools/build.sh" linux >/dev/null

source "$top/tools/xvfb.sh"
source "$top/tools/headless.sh"
work=$(mktemp -d)
trap 'stop_viewer_headless; rm -rf "$work"' EXIT
start_viewer_headless "$top/build/linux/app/shell-viewer"

# The window is 864 pixels square on a 1080-line screen. A click stops the
# spin; a drag to the right turns the shell's open side towards the viewer;
# the release keeps it turning, so a second click stops it there.
viewer_click 432 432
viewer_drag 300 432 700 432
viewer_click 600 200
sleep 0.3
capture_window "$work/plain.xwd"
viewer_key f
sleep 0.3
capture_window "$work/fog.xwd"
viewer_key f p
sleep 0.3
capture_window "$work/wireframe.xwd"

mkdir -p "$top/docs"
png_options=(-strip -define png:exclude-chunks=date,time)
convert "$work/plain.xwd" -resize 50% "${png_options[@]}" "$top/docs/screenshot.png"
convert "$work/fog.xwd" "$work/wireframe.xwd" -resize 33.3333% +append "${png_options[@]}" \
    "$top/docs/screenshot-fog-wireframe.png"
echo "Wrote $top/docs/screenshot.png and $top/docs/screenshot-fog-wireframe.png"
