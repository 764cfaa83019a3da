"""What the harness takes from the environment and knows of the program:
where the viewer and its preloads are, whether it runs under Wine or
qemu-user, the program's texts and colours, the fence key, and the time
limits, with the slack that emulation needs.

use_build() sets VIEWER, VIEWER_COMMAND, STATE_PROBE and MESSAGEBOX_SPY
after import: read them as config.NAME when needed, never from a copy
(`from .config import STATE_PROBE` would keep the value at import).
"""
import os
import shlex
import sys
import time

# tests/support: private_xvfb, session_bus, and stop_process for desktops.py.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))

VIEWER = os.environ.get("SHELL_VIEWER_BINARY", "")
VIEWER_COMMAND = shlex.split(os.environ.get("SHELL_VIEWER_COMMAND", "")) or [VIEWER]
WINESERVER = os.environ.get("SHELL_VIEWER_WINESERVER", "")
UNDER_WINE = bool(WINESERVER)
# qemu-user runs the program of another architecture: the preloads are for it
# alone, not for timeout(1) that starts it.
UNDER_QEMU = os.path.basename(VIEWER_COMMAND[0]).startswith("qemu-")
MESSAGEBOX_SPY = os.environ.get("MESSAGEBOX_SPY", "")
STATE_PROBE = os.environ.get("STATE_PROBE", "")
INPUT_STORM = os.environ.get("INPUT_STORM", "")

# The program's texts and names as the tests, the demo and the bench look
# for them: here alone.
APP_ID = "shell-viewer"  # its window class and Wayland app id
WINDOW_TITLE = " soft by Quillfen - press \u00b4p\u00b4 key "
STARTUP_CAPTION = "soft by Quillfen - quillfen@example.org "
STARTUP_TEXT = " mouse: touch the window image for movement----- "


def lost_display_line(display):
    """The program's last line when the display has gone: display is ":1" for
    an X server, "Wayland display wayland-1" for a compositor."""
    kind = "" if display.startswith("Wayland") else "display "
    return f"{APP_ID}: lost the connection to the {kind}{display}\n"


PURPLE = (102, 0, 128)
DULL_RED = (128, 64, 64)

# The fence key: one the viewer ignores, that types no character and asks for
# no frame, and that no window manager takes for itself.
FENCE_KEY = "Pause"
FENCE_VIRTUAL_KEY = 0x13  # VK_PAUSE


def use_build(build):
    """Takes the viewer and the preloads from a build directory (the linux
    preset's, the bench's) wherever the environment names none, as ctest's
    does: for the demo and the bench."""
    global VIEWER, VIEWER_COMMAND, STATE_PROBE, MESSAGEBOX_SPY
    preloads = os.path.join(build, "tests", "e2e", "preloads")
    VIEWER = VIEWER or os.path.join(build, "app", "shell-viewer")
    VIEWER_COMMAND = shlex.split(os.environ.get("SHELL_VIEWER_COMMAND", "")) or [VIEWER]
    STATE_PROBE = STATE_PROBE or os.path.join(preloads, "libstate_probe.so")
    MESSAGEBOX_SPY = MESSAGEBOX_SPY or os.path.join(preloads, "libmessagebox_spy.so")


# How many times longer every step may take: tools/wine32-root.sh sets it
# where the 32-bit Wine tests run every i386 program under qemu-i386.
SLACK = int(os.environ.get("SHELL_VIEWER_SLACK", "1"))


def slack(seconds):
    """A time limit, with the slack that emulation needs."""
    return seconds * SLACK


GUI_TIMEOUT = slack(120)  # seconds before the whole viewer run is killed: a net for hangs
STARTING_TIMEOUT = 45  # for the viewer to show its box, its window, its first frame
WINE_TIMEOUT = slack(30)  # for each wineserver command


def wait_for(predicate, timeout=10.0, interval=0.05, what="condition"):
    """Waits until predicate() is true, for timeout seconds (with slack)."""
    timeout = slack(timeout)
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)
