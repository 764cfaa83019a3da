"""Losing the display, an X server or a Wayland compositor (sway), ends the
viewer within a second whatever it is doing: its start-up box up, its Error
box up, its window spinning, at rest or out of sight. It exits with 1 and a
last line naming the display; the box process (zenity, SDL's forked X11 box)
goes too, after what it had to say. Each phase meets each way a display ends:
killed, and asked to end (SIGTERM), when it closes its clients itself.

(On Wayland a window cannot be stopped here: headless sway has no pointer to
click it with.)"""
import os
import signal
import unittest

from desktops import (ManagedXServer, SwayCompositor, WaylandViewer, start_on_wayland,
                      start_under_window_manager)
from harness import (STARTUP_CAPTION, Viewer, XServer, assert_ends_promptly, lost_display_line,
                     start_to_window, stop_model, wait_for)

ENDS = [signal.SIGKILL, signal.SIGTERM]

# On Wayland SDL's OpenGL comes through EGL: without its library the window
# gets no pixel format, and the Error box follows the start-up box.
NO_EGL = {"SDL_VIDEO_EGL_DRIVER": "/nonexistent/libEGL.so.1"}


def box_up(viewer, steps):
    """The viewer once steps(viewer) has brought its box up, with its one box
    process; a viewer that does not get there is told of, and closed."""
    try:
        steps(viewer)
    except BaseException:
        viewer.report()
        viewer.close()
        raise
    return viewer, 1


# --- X11: each phase is (name, the server it needs, how the viewer gets
# there, returning the viewer and how many box processes it has) ------------

def x11_startup_box(server):
    return box_up(Viewer(server), lambda viewer: viewer.wait_window(STARTUP_CAPTION))


def x11_error_box(server):
    def steps(viewer):
        viewer.dismiss_box(viewer.wait_window(STARTUP_CAPTION))
        viewer.wait_window("Error")

    return box_up(Viewer(server), steps)


def x11_spinning(server):
    viewer, _ = start_to_window(server)
    viewer.wait_swaps(viewer.sync() + 1)
    return viewer, 0


def x11_at_rest(server):
    # The viewer sleeps waiting for input.
    viewer, window = start_to_window(server)
    stop_model(server, viewer, window)
    return viewer, 0


def x11_minimized(server):
    # Minimized, the viewer sleeps in its wait for events.
    viewer, window = start_under_window_manager(server)
    server.run("xdotool", "windowminimize", str(window[0]))
    wait_for(lambda: server.iconic(window[0]), what="the window to be minimized")
    viewer.wait_running(lambda: viewer.signals.idle_after(0), 10, "the minimized viewer to sleep")
    return viewer, 0


X11_PHASES = [("the start-up box", XServer, x11_startup_box),
              # SDL's X11 box runs in a forked child on a connection of its
              # own; on SDL 3 the box is zenity's.
              ("the Error box", lambda: XServer(glx=False), x11_error_box),
              ("the window spinning", XServer, x11_spinning),
              ("the window at rest", XServer, x11_at_rest),
              ("the window minimized", ManagedXServer, x11_minimized)]


# --- Wayland ---------------------------------------------------------------

def wait_zenity(compositor, viewer, title):
    viewer.wait_running(lambda: compositor.windows().get("zenity", {}).get("name") == title, 45,
                        f"the box titled {title!r}")


def wayland_startup_box(compositor):
    return box_up(WaylandViewer(compositor),
                  lambda viewer: wait_zenity(compositor, viewer, STARTUP_CAPTION))


def wayland_error_box(compositor):
    def steps(viewer):
        wait_zenity(compositor, viewer, STARTUP_CAPTION)
        compositor.command('[app_id="zenity"] kill')
        viewer.wait_running(lambda: len(viewer.boxes_returned()) == 1, 10,
                            "the start-up box call to return")
        wait_zenity(compositor, viewer, "Error")

    return box_up(WaylandViewer(compositor, extra_env=NO_EGL), steps)


def wayland_spinning(compositor):
    viewer = start_on_wayland(compositor)
    viewer.wait_swaps(viewer.swaps() + 2, what="the model spinning")
    return viewer, 0


def wayland_hidden(compositor):
    # Sway's way of putting a window out of sight: its scratchpad. The
    # compositor stops asking for its frames.
    viewer = start_on_wayland(compositor)
    assert compositor.command('[app_id="shell-viewer"] move scratchpad')
    wait_for(lambda: not compositor.windows()["shell-viewer"]["visible"],
             what="the window hidden in the scratchpad")
    viewer.wait_swaps(viewer.swaps() + 1, what="a frame once hidden")
    return viewer, 0


WAYLAND_PHASES = [("the start-up box", wayland_startup_box),
                  ("the Error box", wayland_error_box),
                  ("the window spinning", wayland_spinning),
                  ("the window hidden", wayland_hidden)]


class DisplayLossTest(unittest.TestCase):
    def assert_loss_ends_it(self, viewer, display_process, how, line, box_processes,
                            others_first):
        def end_display():
            os.kill(display_process.pid, how)
            display_process.wait()

        assert_ends_promptly(self, viewer, end_display, 1, line, box_processes, others_first)

    def test_losing_the_x_server(self):
        for phase, make_server, reach in X11_PHASES:
            for how in ENDS:
                with self.subTest(phase=phase, server_ends_by=how.name), make_server() as server:
                    viewer, box_processes = reach(server)
                    with viewer:
                        # A box process may tell of the loss first.
                        self.assert_loss_ends_it(viewer, server.process, how,
                                                 lost_display_line(server.display), box_processes,
                                                 others_first=box_processes > 0)

    def test_losing_the_wayland_compositor(self):
        for phase, reach in WAYLAND_PHASES:
            for how in ENDS:
                with self.subTest(phase=phase, compositor_ends_by=how.name), \
                        SwayCompositor() as compositor:
                    viewer, box_processes = reach(compositor)
                    with viewer:
                        # SDL on Wayland, or zenity, may tell of it first.
                        line = lost_display_line(f"Wayland display {compositor.socket}")
                        self.assert_loss_ends_it(viewer, compositor.process, how, line,
                                                 box_processes, others_first=True)


if __name__ == "__main__":
    unittest.main()
