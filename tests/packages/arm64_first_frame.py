"""Run inside the Debian root where test_arm64_package.py installed the arm64
package: the installed program under qemu-user on a private Xvfb, driven by the
tests' harness with the cross build's preloads (SHELL_VIEWER_COMMAND,
MESSAGEBOX_SPY and STATE_PROBE say where). From the start-up box, dismissed
with Return, to the first frame, and out with Esc. Emulation makes it slow (a
frame takes a second or two): every wait is on the program's own signals, the
box call's return and its buffer swaps."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import (PURPLE, STARTUP_CAPTION, STARTUP_TEXT, UNDER_QEMU, WINDOW_TITLE,  # noqa: E402
                     XServer, background, start_to_window)


class FirstFrameUnderEmulationTest(unittest.TestCase):
    def test_box_first_frame_and_esc(self):
        self.assertTrue(UNDER_QEMU, "SHELL_VIEWER_COMMAND must run the program under qemu-user")
        started = time.monotonic()
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                print(f"first frame {time.monotonic() - started:.1f} s after the start",
                      file=sys.stderr)
                self.assertEqual(viewer.boxes_shown(), [(0, STARTUP_CAPTION, STARTUP_TEXT)])
                self.assertEqual(viewer.boxes_returned(), [0])
                self.assertEqual(window[1:], (WINDOW_TITLE, 50, 50, 864, 864))

                # The purple background in the corner, the shell over part of
                # the rest.
                self.assertEqual(background(server, window), PURPLE)
                shot = server.client_shot(window)
                samples = [shot.pixel(x, y) for y in range(0, shot.height, 4)
                           for x in range(0, shot.width, 4)]
                purple = samples.count(PURPLE) / len(samples)
                self.assertTrue(0.3 < purple < 0.98, f"purple share {purple:.2f}: no shell drawn")

                server.key("Escape")
                self.assertEqual(viewer.wait_exit(30), 0)
                self.assertEqual(viewer.stderr, b"")
                self.assertIsNone(server.window_titled(WINDOW_TITLE))
                print(f"exit {time.monotonic() - started:.1f} s after the start", file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
