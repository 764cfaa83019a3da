"""Driving the real viewer under a private Xvfb with real X input: the tests,
the demo (tools/demo.py) and the bench (bench/bench.py) all go through here.

Each test gets its own X server (-noreset, display picked with -displayfd), so
no state leaks between tests; under Wine, the tests of one process share one
server and Wine session of each size, unless a test changes them
(XServer.not_shared). Input goes through XTest (xdotool); pixels are
read back from the X server (xwd). Every viewer run sits under `timeout -s KILL`.

Tests wait on the viewer's own signals, never on time (see Viewer.fence,
Viewer.sync, Viewer.wait_swaps and Viewer.dismiss_box).

The same journeys drive the Windows build under Wine: SHELL_VIEWER_COMMAND is
then the Wine loader and the .exe, and SHELL_VIEWER_WINESERVER names the
wineserver of the prepared WINEPREFIX (see tests/windows/wine_prefix.sh).
An arm64 build runs under qemu-user on an amd64 machine: SHELL_VIEWER_COMMAND
is then qemu-aarch64-static and the program, and the preloads are arm64 ones.

Callers import the package and use the names here (harness.Viewer,
`from harness import XServer`); each module imports only those above it:
  config       the environment, the program's texts and colours, use_build,
               time limits and wait_for
  xlib         the few Xlib calls made through ctypes
  screenshot   an XWD image's pixels
  x_server     XServer (windows, input, pixels) and NoServer
  probe        the state probe's shared record and its report (Linux)
  relay_trace  the same signals from Wine's relay trace
  viewer       Viewer, one run of the program
  steps        what the journeys share: start_to_window, stop_model,
               assert_ends_promptly, where the shell and its background are
"""
from .config import (APP_ID, DULL_RED, FENCE_KEY, FENCE_VIRTUAL_KEY, GUI_TIMEOUT, INPUT_STORM,
                     PURPLE, SLACK, STARTING_TIMEOUT, STARTUP_CAPTION, STARTUP_TEXT, UNDER_QEMU,
                     UNDER_WINE, WINDOW_TITLE, WINE_TIMEOUT, WINESERVER, lost_display_line, slack,
                     use_build, wait_for)
from .xlib import XClientMessageEvent, XEvent, Xlib
from .screenshot import Screenshot
from .x_server import NoServer, XServer
from .probe import ProbeRecord, read_report
from .relay_trace import RELAYED_CALL, RELAYED_MESSAGEBOX, RelayTrace, unescape_relayed
from .viewer import Viewer
from .steps import (assert_ends_promptly, background, child_processes, model_box, process_exists,
                    purple_share, start_to_window, stop_model)
from . import config

__all__ = [
    "APP_ID", "DULL_RED", "FENCE_KEY", "FENCE_VIRTUAL_KEY", "GUI_TIMEOUT", "INPUT_STORM", "PURPLE",
    "SLACK", "STARTING_TIMEOUT", "STARTUP_CAPTION", "STARTUP_TEXT", "UNDER_QEMU", "UNDER_WINE",
    "WINDOW_TITLE", "WINE_TIMEOUT", "WINESERVER", "lost_display_line", "slack", "use_build",
    "wait_for",
    "XClientMessageEvent", "XEvent", "Xlib",
    "Screenshot",
    "NoServer", "XServer",
    "ProbeRecord", "read_report",
    "RELAYED_CALL", "RELAYED_MESSAGEBOX", "RelayTrace", "unescape_relayed",
    "Viewer",
    "assert_ends_promptly", "background", "child_processes", "model_box", "process_exists",
    "purple_share", "start_to_window", "stop_model",
]

# Set by use_build() after import: harness.STATE_PROBE and the rest are
# config's value at the time they are read, never a copy made here.
_SET_BY_USE_BUILD = ("VIEWER", "VIEWER_COMMAND", "STATE_PROBE", "MESSAGEBOX_SPY")


def __getattr__(name):
    if name in _SET_BY_USE_BUILD:
        return getattr(config, name)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
