"""Every way out of the viewer ends it with exit code 0 and nothing on
standard error, with the model at rest or spinning.

At rest the viewer sleeps in SDL's event wait, and the key or request that
ends it also makes SDL send a wake-up to the window the viewer is about to
destroy. A wake-up the server carries out after the destruction fails; that
must not end the viewer with an X error. The race was lost in about one start
in thirty, hence many starts."""
import os
import signal
import unittest

from harness import XServer, start_to_window, stop_model


def escape(server, viewer, window):
    server.key("Escape")


def alt_f4(server, viewer, window):
    server.key("alt+F4")


def close_request(server, viewer, window):
    server.close_request(window[0])


def terminate(server, viewer, window):
    os.kill(viewer.viewer_pid(), signal.SIGTERM)


WAYS_OUT = [escape, alt_f4, close_request, terminate]
STARTS_AT_REST = 5  # for each way out
STARTS_SPINNING = 1


class WaysOutTest(unittest.TestCase):
    def leave(self, server, way_out, at_rest):
        viewer, window = start_to_window(server)
        with viewer:
            if at_rest:
                stop_model(server, viewer, window)
            else:
                viewer.wait_swaps(viewer.sync() + 1)
            way_out(server, viewer, window)
            code = viewer.wait_exit(10)
            self.assertEqual((code, viewer.stderr.decode(errors="replace")), (0, ""))

    def test_each_way_out_at_rest_exits_with_0_and_says_nothing(self):
        # One X server for all the starts: each viewer is gone before the next.
        with XServer() as server:
            for start in range(STARTS_AT_REST):
                for way_out in WAYS_OUT:
                    with self.subTest(way_out=way_out.__name__, start=start):
                        self.leave(server, way_out, at_rest=True)

    def test_each_way_out_while_spinning_exits_with_0_and_says_nothing(self):
        with XServer() as server:
            for start in range(STARTS_SPINNING):
                for way_out in WAYS_OUT:
                    with self.subTest(way_out=way_out.__name__, start=start):
                        self.leave(server, way_out, at_rest=False)


if __name__ == "__main__":
    unittest.main()
