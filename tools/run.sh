#!/usr/bin/env bash
# Installs what the viewer needs, builds it and runs it.
#
# Without a reachable display it runs the viewer on a virtual X server instead,
# dismisses the start-up box, saves a screenshot of the window and prints where.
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
start_xvfb 1920x1080x24
trap stop_xvfb EXIT
unset WAYLAND_DISPLAY

timeout -s KILL 60 "$viewer" &
viewer_pid=$!

find_window() { # title -> id of the mapped window with that title
    local id
    for id in $(xwininfo -root -children | awk -v t="\"$1\":" 'index($0, t) { print $1 }'); do
        if xwininfo -id "$id" | grep -q IsViewable; then
            echo "$id"
            return 0
        fi
    done
}
wait_window() {
    for _ in $(seq 200); do
        id=$(find_window "$1")
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}

box=$(wait_window "soft by Quillfen - quillfen@example.org ") || { echo "the start-up box did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$box"
xdotool key --window "$box" Return
window=$(wait_window " soft by Quillfen - press ´p´ key ") || { echo "the viewer window did not appear" >&2; exit 1; }
sleep 1 # let it spin a little

screenshot="${SHELL_VIEWER_SCREENSHOT:-$top/build/shell-viewer-screenshot.png}"
import -window "$window" "$screenshot"
xdotool key --window "$window" Escape
wait "$viewer_pid" || true
echo "Screenshot of the viewer window: $screenshot"
