"""Losing the display, a Wayland compositor (sway) or an X server, ends the
viewer within a second whatever it is doing: its start-up box up, its Error
box up, its window spinning, or hidden (minimized). It exits with 1 and a last
line naming the display; the box's helper (zenity, SDL's forked X11 box) goes
too, after what it had to say.

(The X server vanishing under the window, at rest and spinning, is in
test_hard_cases. On Wayland a window cannot be stopped here: headless sway has
no pointer to click it with.)"""
import os
import signal
import time
import unittest

from desktops import ManagedXServer, SwayCompositor, WaylandViewer
from harness import (STARTUP_CAPTION, Viewer, XServer, child_processes, lost_display_line,
                     process_exists, wait_for)
from test_wayland import start_on_wayland
from test_window_manager import start_under_window_manager

# On Wayland SDL's OpenGL comes through EGL: without its library the window
# gets no pixel format, and the Error box follows the start-up box.
NO_EGL = {"SDL_VIDEO_EGL_DRIVER": "/nonexistent/libEGL.so.1"}


class DisplayLossTest(unittest.TestCase):
    def assert_loss_ends_it(self, viewer, end_display, line, helpers_expected):
        pid = viewer.viewer_pid()
        helpers = child_processes(pid)
        self.assertEqual(len(helpers), helpers_expected, "the box's helper process")
        # What the start said (newer Mesas tell of the drivers they tried) is
        # not the loss's.
        said_before = len(viewer.stderr_so_far())
        started = time.monotonic()
        end_display()
        code = viewer.wait_exit(5)
        elapsed = time.monotonic() - started

        self.assertLess(elapsed, 1.0)
        # 1, not a crash (timeout(1) reports a signal as 128+n) nor the 0 of a close.
        self.assertEqual(code, 1)
        said = viewer.stderr[said_before:].decode(errors="replace")
        if helpers_expected == 0 and not isinstance(viewer, WaylandViewer):
            self.assertEqual(said, line)
        else:
            # A box's helper, or SDL on Wayland, may tell of the loss first in
            # words of its own; the program's line comes once, and last.
            self.assertTrue(said.endswith(line) and said.count(line) == 1, said)
        self.assertEqual([helper for helper in helpers if process_exists(helper)], [],
                         "helpers left behind")

    # --- Wayland -------------------------------------------------------------
    def wayland_startup_box(self, compositor):
        viewer = WaylandViewer(compositor)
        self.wait_zenity(compositor, viewer, STARTUP_CAPTION)
        return viewer, 1

    def wayland_error_box(self, compositor):
        viewer = WaylandViewer(compositor, extra_env=NO_EGL)
        self.wait_zenity(compositor, viewer, STARTUP_CAPTION)
        compositor.command('[app_id="zenity"] kill')
        viewer.wait_running(lambda: len(viewer.boxes_returned()) == 1, 10,
                            "the start-up box call to return")
        self.wait_zenity(compositor, viewer, "Error")
        return viewer, 1

    def wayland_spinning(self, compositor):
        viewer = start_on_wayland(compositor)
        viewer.wait_swaps(viewer.swaps() + 2, what="the model spinning")
        return viewer, 0

    def wayland_hidden(self, compositor):
        # Sway's way of putting a window out of sight: its scratchpad. The
        # compositor stops asking for its frames.
        viewer = start_on_wayland(compositor)
        self.assertTrue(compositor.command('[app_id="shell-viewer"] move scratchpad'))
        wait_for(lambda: not compositor.windows()["shell-viewer"]["visible"],
                 what="the window hidden in the scratchpad")
        viewer.wait_swaps(viewer.swaps() + 1, what="a frame once hidden")
        return viewer, 0

    def wait_zenity(self, compositor, viewer, title):
        viewer.wait_running(
            lambda: compositor.windows().get("zenity", {}).get("name") == title, 45,
            f"the box titled {title!r}")

    def test_losing_the_wayland_compositor(self):
        cases = [("the start-up box", self.wayland_startup_box, signal.SIGKILL),
                 ("the start-up box", self.wayland_startup_box, signal.SIGTERM),
                 ("the Error box", self.wayland_error_box, signal.SIGKILL),
                 ("the window spinning", self.wayland_spinning, signal.SIGKILL),
                 ("the window spinning", self.wayland_spinning, signal.SIGTERM),
                 ("the window hidden", self.wayland_hidden, signal.SIGKILL)]
        for phase, reach, how in cases:
            with self.subTest(phase=phase, compositor_ends_by=how.name), \
                    SwayCompositor() as compositor:
                viewer, helpers = reach(compositor)
                with viewer:
                    line = lost_display_line(f"Wayland display {compositor.socket}")

                    def end_compositor():
                        os.kill(compositor.process.pid, how)
                        compositor.process.wait()

                    self.assert_loss_ends_it(viewer, end_compositor, line, helpers)

    # --- X11 -------------------------------------------------------------------
    def test_losing_the_x_server_while_a_box_is_up(self):
        # SDL's X11 box runs in a forked child on a connection of its own; on
        # SDL 3 the box is zenity's.
        cases = [("the start-up box", True, signal.SIGKILL),
                 ("the start-up box", True, signal.SIGTERM),
                 ("the Error box", False, signal.SIGKILL)]
        for phase, glx, how in cases:
            with self.subTest(phase=phase, server_ends_by=how.name), \
                    XServer(glx=glx) as server, Viewer(server) as viewer:
                try:
                    box = viewer.wait_window(STARTUP_CAPTION)
                    if phase == "the Error box":
                        viewer.dismiss_box(box)
                        viewer.wait_window("Error")
                except BaseException:
                    viewer.report()
                    raise
                line = lost_display_line(server.display)

                def end_server():
                    os.kill(server.process.pid, how)
                    server.process.wait()

                self.assert_loss_ends_it(viewer, end_server, line, 1)

    def test_losing_the_x_server_while_the_window_is_minimized(self):
        # Minimized, the viewer sleeps in its wait for events.
        with ManagedXServer() as server:
            viewer, window = start_under_window_manager(server)
            with viewer:
                server.run("xdotool", "windowminimize", str(window[0]))
                wait_for(lambda: server.iconic(window[0]), what="the window to be minimized")
                viewer.wait_running(lambda: viewer.signals.idle_after(0), 10,
                                    "the minimized viewer to sleep")
                line = lost_display_line(server.display)

                def end_server():
                    os.kill(server.process.pid, signal.SIGKILL)
                    server.process.wait()

                self.assert_loss_ends_it(viewer, end_server, line, 0)


if __name__ == "__main__":
    unittest.main()
