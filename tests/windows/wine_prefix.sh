#!/usr/bin/env bash
# The private Wine prefix of the journeys under Wine.
#   wine_prefix.sh create   makes it afresh: 64- or 32-bit (WINEARCH), no Mono
#                           or Gecko, windows
#                           not handed to a window manager, relay trace limited
#                           to the calls the journeys read: MessageBoxA (the
#                           boxes), GetMessageA and PeekMessageA (waiting for
#                           input), SwapBuffers (frames) and GetSystemMetrics
#                           (the screen's size as the program reads it)
#   wine_prefix.sh copy FROM  makes it afresh as a copy of the prefix FROM,
#                           made by create and with no session on it:
#                           wineboot costs a minute under qemu-i386, a copy
#                           seconds
#   wine_prefix.sh stop     ends whatever Wine session still runs on it
# Needs WINEPREFIX, WINEARCH (win64 or win32), SHELL_VIEWER_WINE (the loader
# of that size) and SHELL_VIEWER_WINESERVER in the environment.
set -euo pipefail
: "${WINEPREFIX:?}" "${WINEARCH:?}" "${SHELL_VIEWER_WINE:?}" "${SHELL_VIEWER_WINESERVER:?}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# How many times longer each step may take (SHELL_VIEWER_SLACK, set by
# tools/wine32-root.sh where it runs Wine under qemu-i386).
slack=${SHELL_VIEWER_SLACK:-1}

# timeout(1) with SECONDS given slack.
slack_timeout() {
    local seconds=$1
    shift
    timeout -k 5 $((seconds * slack)) "$@"
}

wine_run() {
    slack_timeout 120 "$SHELL_VIEWER_WINE" "$@"
}

case "${1:-}" in
create)
    if [[ -d "$WINEPREFIX" ]]; then
        slack_timeout 30 "$SHELL_VIEWER_WINESERVER" -k 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    fi
    # A server that is already there: under qemu-i386, wineboot on a new
    # prefix waited five minutes for the one it starts itself, then failed
    # to load kernel32.dll.
    mkdir -p "$WINEPREFIX"
    slack_timeout 60 "$SHELL_VIEWER_WINESERVER" -p
    wine_run wineboot -i
    # Without a window manager, managed windows make Wine wait at every exit.
    wine_run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
    wine_run reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
        /d 'user32.MessageBoxA;user32.GetMessageA;user32.PeekMessageA;gdi32.SwapBuffers;user32.GetSystemMetrics' /f
    # The registry reaches the disk when the session ends; each X server of
    # the journeys starts a session of its own.
    slack_timeout 60 "$SHELL_VIEWER_WINESERVER" -k || true
    slack_timeout 60 "$SHELL_VIEWER_WINESERVER" -w
    ;;
copy)
    from=${2:?usage: $0 copy FROM}
    [[ -f "$from/system.reg" ]] || { echo "wine_prefix.sh: no prefix at $from" >&2; exit 1; }
    if [[ -d "$WINEPREFIX" ]]; then
        slack_timeout 30 "$SHELL_VIEWER_WINESERVER" -k 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    fi
    rm -rf "$WINEPREFIX.partial"
    cp -a --reflink=auto "$from" "$WINEPREFIX.partial"
    mv "$WINEPREFIX.partial" "$WINEPREFIX"
    ;;
stop)
    slack_timeout 30 "$SHELL_VIEWER_WINESERVER" -k 2>/dev/null || true
    ;;
*)
    echo "usage: $0 create | copy FROM | stop" >&2
    exit 2
    ;;
esac
