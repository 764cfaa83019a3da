# Sourced: runs the viewer on a private virtual X server and drives it like a
# user, for the demo (tools/run.sh) and the README's pictures
# (tools/screenshots.sh). Needs tools/xvfb.sh sourced first.
#
#   start_viewer_headless VIEWER   starts Xvfb and the viewer, dismisses the
#                                  start-up box, waits for the first frame;
#                                  sets VIEWER_WINDOW, VIEWER_PID
#   capture_window FILE            the window as the X server shows it (xwd)
#   record_window DIR SECONDS      as many captures as fit, at least three (a busy
#                                  machine may manage one a second), DIR/frame-NNNN.xwd;
#                                  prints the mean interval in hundredths of a second
#   viewer_key KEY...              key presses into the viewer window
#   viewer_click X Y               press and release on one pixel of the window
#   viewer_drag X0 Y0 X1 Y1        a drag in ten steps, released at the end
#   stop_viewer_headless           Esc, waits for the viewer, stops Xvfb

_viewer_title=" soft by Quillfen - press ´p´ key "
_box_title="soft by Quillfen - quillfen@example.org "

_find_window() { # title -> id of the mapped window with that title
    local id
    for id in $(xwininfo -root -children | awk -v t="\"$1\":" 'index($0, t) { print $1 }'); do
        if xwininfo -id "$id" | grep -q IsViewable; then
            echo "$id"
            return 0
        fi
    done
}

_wait_window() {
    local id
    for _ in $(seq 200); do
        id=$(_find_window "$1")
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}

start_viewer_headless() {
    start_xvfb 1920x1080x24
    unset WAYLAND_DISPLAY
    timeout -s KILL 300 "$1" &
    VIEWER_PID=$!
    local box
    box=$(_wait_window "$_box_title") || { echo "the start-up box did not appear" >&2; return 1; }
    xdotool windowfocus --sync "$box"
    xdotool key --window "$box" Return
    VIEWER_WINDOW=$(_wait_window "$_viewer_title") || {
        echo "the viewer window did not appear" >&2
        return 1
    }
    _wait_first_frame || {
        echo "the viewer window stayed black: no frame was drawn in 60 s" >&2
        return 1
    }
}

# The window shows black until the first frame; every frame has a coloured
# background. The first frame can take seconds: Mesa compiles its shaders on a
# machine that has not cached them yet.
_wait_first_frame() {
    local end=$((SECONDS + 60))
    while ((SECONDS < end)); do
        [[ "$(xwd -id "$VIEWER_WINDOW" -silent | convert xwd:- -format '%[max]' info:-)" != 0 ]] && return 0
        sleep 0.1
    done
    return 1
}

capture_window() {
    xwd -id "$VIEWER_WINDOW" -silent >"$1"
}

record_window() {
    local dir=$1 seconds=$2 count=0 start end
    mkdir -p "$dir"
    start=$(date +%s%N)
    end=$((start + seconds * 1000000000))
    while ((count < 3 || $(date +%s%N) < end)); do
        count=$((count + 1))
        capture_window "$(printf '%s/frame-%04d.xwd' "$dir" "$count")"
    done
    echo $((($(date +%s%N) - start) / 10000000 / count))
}

viewer_key() {
    xdotool key --delay 50 "$@" # the viewer has the focus: real (XTest) key presses
}

viewer_click() {
    xdotool mousemove --window "$VIEWER_WINDOW" --sync "$1" "$2" mousedown 1 mouseup 1
}

viewer_drag() {
    local x0=$1 y0=$2 x1=$3 y1=$4 step
    xdotool mousemove --window "$VIEWER_WINDOW" --sync "$x0" "$y0" mousedown 1
    for step in $(seq 10); do
        xdotool mousemove --window "$VIEWER_WINDOW" --sync \
            $((x0 + (x1 - x0) * step / 10)) $((y0 + (y1 - y0) * step / 10))
        sleep 0.02
    done
    xdotool mouseup 1
}

stop_viewer_headless() {
    if [[ -n "${VIEWER_PID:-}" ]]; then
        if [[ -n "${VIEWER_WINDOW:-}" ]]; then
            xdotool key --window "$VIEWER_WINDOW" Escape 2>/dev/null || true
        fi
        wait "$VIEWER_PID" 2>/dev/null || true
        unset VIEWER_PID
    fi
    stop_xvfb
}
