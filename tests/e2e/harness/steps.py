"""Steps and checks that the journeys share: starting the viewer to its
first frame, stopping the model, where to look for the shell and its
background, and how an end must go."""
import os
import subprocess
import time

from .config import PURPLE, STARTING_TIMEOUT, STARTUP_CAPTION, UNDER_WINE, WINDOW_TITLE, wait_for
from .viewer import Viewer


def child_processes(pid):
    """The process ids of a process's children (a message box's helper:
    SDL's forked X11 box, or zenity)."""
    out = subprocess.run(["pgrep", "-P", str(pid)], stdout=subprocess.PIPE, text=True).stdout
    return [int(child) for child in out.split()]


def process_exists(pid):
    """True while a process, a zombie too, has not been reaped."""
    return os.path.exists(f"/proc/{pid}")


def assert_ends_promptly(test, viewer, end, status, says="", helpers=0, others_first=False):
    """Ends the viewer by end() and checks how it goes: within a second, with
    the status given, and saying exactly says from its start; where a box's
    helper or SDL may tell of the end first in words of their own
    (others_first), says comes once, and last, after what the start said. The
    helpers (a box's: SDL's forked X11 box, or zenity) it had go too."""
    pid = viewer.viewer_pid()
    children = child_processes(pid)
    test.assertEqual(len(children), helpers, "the box's helper process")
    # What the start said (newer Mesas tell of the drivers they tried) is not
    # the end's.
    said_before = len(viewer.stderr_so_far()) if others_first else 0
    started = time.monotonic()
    end()
    code = viewer.wait_exit(5)
    elapsed = time.monotonic() - started

    said = viewer.stderr[said_before:].decode(errors="replace")
    test.assertLess(elapsed, 1.0, said)
    # Not a crash (timeout(1) reports a signal as 128+n).
    test.assertEqual(code, status, said)
    if others_first:
        test.assertTrue(said.endswith(says) and said.count(says) == 1, said)
    else:
        test.assertEqual(said, says)
    test.assertEqual([child for child in children if process_exists(child)], [],
                     "helpers left behind")


def start_to_window(server, dismiss=None, **viewer_options):
    """Starts the viewer, dismisses the start-up box (with Return typed into
    it, or by dismiss(viewer, box)) and returns (viewer, window) once the
    viewer window is up and its first frame drawn."""
    viewer = Viewer(server, **viewer_options)
    try:
        box = viewer.wait_window(STARTUP_CAPTION)
        if dismiss:
            dismiss(viewer, box)
        else:
            viewer.dismiss_box(box)
        window = viewer.wait_window(WINDOW_TITLE)
        viewer.wait_swaps(1, timeout=STARTING_TIMEOUT, what="the first frame")
        if UNDER_WINE and not server.focus_within(window[0]):
            # Wine gives its window the keyboard focus itself; with no window
            # manager, and slow enough (under qemu-i386), that can miss, and
            # the focus stays on the root where the box's going left it. Keys
            # then reach the viewer only while the pointer is over it.
            server.run("xdotool", "windowfocus", str(window[0]))
            wait_for(lambda: server.focus_within(window[0]), timeout=5,
                     what="the viewer window to have the keyboard focus")
    except BaseException:
        viewer.report()
        viewer.close()
        raise
    return viewer, window


def stop_model(server, viewer, window):
    """Clicks the middle of the client area, which stops the model, and
    returns the swap count once the viewer waits for input."""
    x, y, width, height = server.client_area(window)
    server.move(x + width // 2, y + height // 2)
    server.press()
    server.release()
    return viewer.fence()


def background(server, window):
    """A pixel near the client area's top-left corner: the shell never
    reaches it, whatever its orientation."""
    return server.client_shot(window).pixel(5, 5)


def model_box(side):
    """A client rectangle (x, y, width, height) that holds the shell at any
    orientation, with background around it."""
    return side * 3 // 10, side // 20, side * 4 // 10, side * 9 // 10


def purple_share(shot, box, step=3):
    """The share of background pixels in a box, from every step-th pixel."""
    x, y, width, height = box
    seen = purple = 0
    for yy in range(y, y + height, step):
        for xx in range(x, x + width, step):
            seen += 1
            purple += shot.pixel(xx, yy) == PURPLE
    return purple / seen
