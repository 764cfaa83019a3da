"""A termination request (SIGTERM, SIGINT, SIGHUP) ends the viewer within a
second whatever it is doing: with its start-up box up, its Error box up, or
its window at rest. A box blocks the program in a wait for its box process
(SDL's X11 box runs in a forked child); the box process goes too, and
nothing is left on the display.

Exit status: 0 for SIGTERM, 128 + the signal for the others, as a shell
reports a program they ended."""
import os
import signal
import unittest

from harness import (STARTUP_CAPTION, Viewer, XServer, assert_ends_promptly, start_to_window,
                     stop_model, wait_for)

REQUESTS = [(signal.SIGTERM, 0), (signal.SIGINT, 130), (signal.SIGHUP, 129)]


class TerminationTest(unittest.TestCase):
    def assert_request_ends_it(self, server, viewer, request, status, box_processes):
        pid = viewer.viewer_pid()
        assert_ends_promptly(self, viewer, lambda: os.kill(pid, request), status, "",
                             box_processes)
        # The server learns of the box process's end on its own time.
        wait_for(lambda: server.top_windows() == [], timeout=1,
                 what=f"an empty display (windows {server.top_windows()})")

    def test_while_the_startup_box_is_up(self):
        with XServer() as server:
            for request, status in REQUESTS:
                with self.subTest(request.name), Viewer(server) as viewer:
                    server.wait_window(STARTUP_CAPTION)
                    self.assertEqual(viewer.boxes_returned(), [])
                    self.assert_request_ends_it(server, viewer, request, status, 1)

    def test_while_the_error_box_is_up(self):
        with XServer(glx=False) as server:
            for request, status in REQUESTS:
                with self.subTest(request.name), Viewer(server) as viewer:
                    viewer.dismiss_box(server.wait_window(STARTUP_CAPTION))
                    server.wait_window("Error")
                    self.assert_request_ends_it(server, viewer, request, status, 1)

    def test_while_the_window_is_at_rest(self):
        with XServer() as server:
            for request, status in REQUESTS:
                with self.subTest(request.name):
                    viewer, window = start_to_window(server)
                    with viewer:
                        stop_model(server, viewer, window)
                        self.assert_request_ends_it(server, viewer, request, status, 0)


if __name__ == "__main__":
    unittest.main()
