#!/usr/bin/env bash
# Regenerates the application icon from the viewer's own rendering:
# resources/shell-viewer.ico (16- and 256-colour 32x32 images) and the PNGs of
# the desktop icon theme in resources/icons/. Their output is committed; run
# this only when the picture should change.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-dependencies.sh"
"$top/tools/build.sh" linux >/dev/null

# The generator draws its picture in a window of 2048x2048 pixels, on a screen
# that holds it whole.
source "$top/tools/xvfb.sh"
start_xvfb 2048x2048x24
work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT
unset WAYLAND_DISPLAY

"$top/build/linux/tools/icon/make_shell_icon" "$work"

cp "$work/shell-viewer.ico" "$top/resources/shell-viewer.ico"
mkdir -p "$top/resources/icons"
for pam in "$work"/shell-viewer-*.pam; do
    size=${pam##*-}
    size=${size%.pam}
    # No time stamps: the same picture gives the same file.
    convert "$pam" -strip -define png:exclude-chunks=date,time "PNG32:$top/resources/icons/shell-viewer-$size.png"
done
echo "Wrote $top/resources/shell-viewer.ico and $top/resources/icons/shell-viewer-*.png"
