# Sourced: start_xvfb [WxHxD] starts a private Xvfb on a free display, exports
# DISPLAY and XVFB_PID, and waits until it answers; stop_xvfb stops it.

start_xvfb() {
    local screen="${1:-1920x1080x24}"
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    # -noreset: without it the server resets whenever its last client leaves.
    Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    XVFB_PID=$!
    local number
    read -r -t 20 number <"$fifo" || { rm -f "$fifo"; echo "Xvfb did not start" >&2; return 1; }
    rm -f "$fifo"
    export DISPLAY=":$number" XVFB_PID
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "Xvfb on $DISPLAY does not answer" >&2
    return 1
}

stop_xvfb() {
    if [[ -n "${XVFB_PID:-}" ]]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        unset XVFB_PID
    fi
}
