"""The shell on screen: it spins from the start, and wireframe toggles back."""
import unittest

from harness import XServer, model_box, purple_share, start_to_window


def left_strip(side):
    """A strip along the left edge that the shell never reaches."""
    return 2, 2, side // 10, side - 4


WIREFRAME_SHARE = 0.83


def next_frame(server, viewer, window):
    """The client area once a frame drawn after all input so far is on
    screen (the model spins, so one comes)."""
    viewer.wait_swaps(viewer.sync() + 1)
    return server.client_shot(window)


class SpinningShellTest(unittest.TestCase):
    def test_the_shell_turns_on_its_own_and_the_background_stays(self):
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                first = server.client_shot(window)
                second = next_frame(server, viewer, window)
                box = model_box(first.width)
                # The shell is there in both (about a third of the box) ...
                for shot in (first, second):
                    self.assertLess(purple_share(shot, box), 0.85)
                # ... and has moved between them, while the background has not.
                self.assertNotEqual(first.region(*box), second.region(*box))
                strip = left_strip(first.width)
                self.assertEqual(first.region(*strip), second.region(*strip))
                self.assertEqual(purple_share(first, strip), 1.0)

    def test_p_twice_returns_to_a_filled_shell(self):
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                box = model_box(window[4])
                # The share of background in the box, as the shell turns:
                # filled 0.61 to 0.79 (least when seen edge-on), wireframe
                # 0.88 (the background shows between the edges).
                self.assertLess(purple_share(server.client_shot(window), box), WIREFRAME_SHARE)
                server.key("p")
                self.assertGreater(purple_share(next_frame(server, viewer, window), box),
                                   WIREFRAME_SHARE, "wireframe")
                server.key("p")
                self.assertLess(purple_share(next_frame(server, viewer, window), box),
                                WIREFRAME_SHARE, "filled again")
                self.assertIsNone(viewer.process.poll())


if __name__ == "__main__":
    unittest.main()
