"""The viewer under a real window manager (openbox on Xvfb): the manager gives
the focus, decorates and sizes windows and minimizes them, and the viewer
keeps its size and sleeps while nobody can see it."""
import os
import re
import signal
import time
import unittest

from desktops import CLOCK_TICKS, ManagedXServer, cpu_ticks, start_under_window_manager
from harness import DULL_RED, PURPLE, background, stop_model, wait_for

SIDE = 864  # the window's fixed size on a 1080-pixel screen
MEASURED_SECONDS = 2.0
# At most 1 % of a core over the measurement.
CPU_LIMIT_TICKS = int(0.01 * CLOCK_TICKS * MEASURED_SECONDS)


def cpu_share(viewer, pid):
    """(CPU ticks, frames) of the viewer over the measurement."""
    ticks, swaps = cpu_ticks(pid), viewer.swaps()
    time.sleep(MEASURED_SECONDS)  # a measurement over time, not a wait for an event
    return cpu_ticks(pid) - ticks, viewer.swaps() - swaps


class SizeTest(unittest.TestCase):
    """The window says its size is fixed, so the frame offers no maximize
    and no border to drag, and the manager keeps the size on its own
    requests; full screen, which it still carries out, is forced back: the
    client area at the fixed size, the frame's top-left where the sizing put
    it, and the window in front with the focus."""

    def assert_forced_back(self, server, viewer, window, frames_before, frame_at):
        # The viewer has answered the sizing once it has drawn a frame for it.
        viewer.wait_swaps(frames_before + 1, what="a frame after the sizing")
        wid = window[0]
        wait_for(lambda: server.geometry(wid)[2:] == (SIDE, SIDE) and
                 not server.states(wid) & {"MAXIMIZED_VERT", "MAXIMIZED_HORZ", "FULLSCREEN"},
                 what=f"the window back at {SIDE}x{SIDE} (now {server.geometry(wid)}, "
                      f"{server.states(wid)})")
        viewer.fence()
        self.assertEqual(server.geometry(wid)[2:], (SIDE, SIDE))
        self.assertEqual(server.states(wid) & {"MAXIMIZED_VERT", "MAXIMIZED_HORZ", "FULLSCREEN"},
                         set())
        self.assertIn(server.geometry(server.frame_of(wid))[:2], frame_at, "frame's top-left")
        self.assertEqual(server.active_window(), wid)
        self.assertEqual(server.focused_window(), wid)
        # Drawn at that size: the background from corner to corner.
        shot = server.client_shot(window)
        self.assertEqual((shot.width, shot.height), (SIDE, SIDE))
        for x, y in [(5, 5), (SIDE - 6, 5), (5, SIDE - 6), (SIDE - 6, SIDE - 6)]:
            self.assertEqual(shot.pixel(x, y), PURPLE, f"pixel {x},{y}")
        self.assertNotEqual(shot.pixel(SIDE // 2, SIDE // 2), PURPLE, "the shell in the middle")

    def move_away_from_the_corner(self, server, viewer, wid):
        server.request("-e", "0,120,90,-1,-1", wid=wid)
        wait_for(lambda: server.geometry(server.frame_of(wid))[:2] != (0, 0),
                 what="the window moved")
        viewer.fence()

    def allowed_actions(self, server, wid):
        out = server.run("xprop", "-id", str(wid), "_NET_WM_ALLOWED_ACTIONS").stdout
        return set(re.findall(r"_NET_WM_ACTION_(\w+)", out))

    def test_no_maximize_or_resize_offered_and_full_screen_forced_back(self):
        with ManagedXServer() as server:
            viewer, window = start_under_window_manager(server)
            with viewer:
                wid = window[0]
                stop_model(server, viewer, window)
                actions = self.allowed_actions(server, wid)
                self.assertIn("MOVE", actions)
                self.assertIn("FULLSCREEN", actions)
                self.assertEqual(actions & {"RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"}, set())

                for request in (["-b", "add,maximized_vert,maximized_horz"],
                                ["-e", "0,-1,-1,1000,700"]):
                    with self.subTest(request=request):
                        # The manager takes requests in order: once the move
                        # that follows is done, the request has been taken.
                        self.move_away_from_the_corner(server, viewer, wid)
                        server.request(*request, wid=wid)
                        server.request("-e", "0,100,60,-1,-1", wid=wid)
                        wait_for(lambda: server.geometry(server.frame_of(wid))[:2] == (100, 60),
                                 what="the window moved")
                        viewer.fence()
                        self.assertEqual(server.geometry(wid)[2:], (SIDE, SIDE))
                        self.assertEqual(server.states(wid) & {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"},
                                         set())

                with self.subTest(request="full screen"):
                    self.move_away_from_the_corner(server, viewer, wid)
                    away = server.geometry(server.frame_of(wid))[:2]
                    before = viewer.fence()
                    server.request("-b", "add,fullscreen", wid=wid)
                    # Full screen at the same size tells of itself by its
                    # state, which openbox may set before it moves the frame
                    # to the screen's top-left: the frame is left there, or
                    # goes back to where it was.
                    self.assert_forced_back(server, viewer, window, before, [(0, 0), away])

                server.run("wmctrl", "-i", "-c", str(wid))  # the manager's close
                self.assertEqual(viewer.wait_exit(10), 0)
                self.assertEqual(viewer.stderr, b"")


class KeysTest(unittest.TestCase):
    def test_keys_reach_the_viewer_without_a_click(self):
        with ManagedXServer() as server:
            viewer, window = start_under_window_manager(server)
            with viewer:
                server.key("f")
                viewer.wait_swaps(viewer.sync() + 1)
                self.assertEqual(background(server, window), DULL_RED)
                server.key("Escape")
                self.assertEqual(viewer.wait_exit(10), 0)


class MinimizedTest(unittest.TestCase):
    """A minimized viewer draws nothing and sleeps; restored, it goes on."""

    def minimize(self, server, viewer, window):
        server.run("xdotool", "windowminimize", str(window[0]))
        wait_for(lambda: server.iconic(window[0]), what="the window to be minimized")

    def test_minimized_while_spinning_sleeps_and_spins_on_when_restored(self):
        with ManagedXServer() as server:
            viewer, window = start_under_window_manager(server)
            with viewer:
                pid = viewer.viewer_pid()
                viewer.wait_swaps(viewer.sync() + 2, what="spinning")
                spinning_ticks, spinning_frames = cpu_share(viewer, pid)

                self.minimize(server, viewer, window)
                # A spinning viewer never waits for input unless it has
                # nothing to show.
                viewer.wait_running(lambda: viewer.signals.idle_after(0), 10,
                                    "the minimized viewer to sleep")
                ticks, frames = cpu_share(viewer, pid)
                print(f"\nCPU ticks in {MEASURED_SECONDS} s at {CLOCK_TICKS} a second: "
                      f"spinning {spinning_ticks} ({spinning_frames} frames), "
                      f"minimized {ticks} ({frames} frames)")
                self.assertEqual(frames, 0, "frames drawn while minimized")
                self.assertLessEqual(ticks, CPU_LIMIT_TICKS, "CPU ticks while minimized")

                server.run("wmctrl", "-i", "-a", str(window[0]))  # restore and activate
                wait_for(lambda: not server.iconic(window[0]) and
                         server.focused_window() == window[0], what="the window restored")
                viewer.wait_swaps(viewer.swaps() + 5, what="the spin to go on")
                server.key("f")
                viewer.wait_swaps(viewer.sync() + 1)
                self.assertEqual(background(server, window), DULL_RED)

    def test_minimized_at_rest_stays_asleep(self):
        with ManagedXServer() as server:
            viewer, window = start_under_window_manager(server)
            with viewer:
                stop_model(server, viewer, window)
                self.minimize(server, viewer, window)
                ticks, frames = cpu_share(viewer, viewer.viewer_pid())
                print(f"\nCPU ticks in {MEASURED_SECONDS} s minimized at rest: {ticks}")
                self.assertEqual(frames, 0)
                self.assertLessEqual(ticks, 1)

    def test_a_minimized_viewer_still_ends_on_a_close_request_or_a_signal(self):
        def close(server, viewer, window):
            server.run("wmctrl", "-i", "-c", str(window[0]))

        def terminate(server, viewer, window):
            os.kill(viewer.viewer_pid(), signal.SIGTERM)

        with ManagedXServer() as server:
            for way_out in (close, terminate):
                with self.subTest(way_out=way_out.__name__):
                    viewer, window = start_under_window_manager(server)
                    with viewer:
                        self.minimize(server, viewer, window)
                        viewer.wait_running(lambda: viewer.signals.idle_after(0), 10,
                                            "the minimized viewer to sleep")
                        way_out(server, viewer, window)
                        self.assertEqual(viewer.wait_exit(10), 0)
                        self.assertEqual(viewer.stderr, b"")


if __name__ == "__main__":
    unittest.main()
