# Sourced: start_xvfb [WxHxD] starts a private Xvfb (tests/support/private_xvfb.py)
# on a free display, exports DISPLAY and XVFB_PID, and returns once it answers;
# stop_xvfb stops it.

start_xvfb() {
    local screen="${1:-1920x1080x24}"
    local here fifo
    here="$(dirname "${BASH_SOURCE[0]}")"
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    # Without a command the script prints the display and keeps the server
    # until it is terminated.
    "$here/../tests/support/private_xvfb.py" --screen "$screen" >"$fifo" &
    XVFB_PID=$!
    local display=""
    read -r -t 60 display <"$fifo" || true
    rm -f "$fifo"
    if [[ -z "$display" ]]; then
        echo "Xvfb did not start" >&2
        stop_xvfb
        return 1
    fi
    export DISPLAY="$display" XVFB_PID
}

stop_xvfb() {
    if [[ -n "${XVFB_PID:-}" ]]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        unset XVFB_PID
    fi
}
