"""The shell on screen: it spins from the start, and wireframe toggles back."""
import time
import unittest

from harness import PURPLE, XServer, start_to_window, wait_for


def model_box(window):
    """A client rectangle (x, y, width, height) that holds the shell at any
    orientation, with background around it."""
    x, y, side = window[2], window[3], window[4]
    return x + side * 3 // 10, y + side // 20, side * 4 // 10, side * 9 // 10


def left_strip(window):
    """A strip along the left edge that the shell never reaches."""
    x, y, side = window[2], window[3], window[4]
    return x + 2, y + 2, side // 10, side - 4


def purple_share(shot, box, step=3):
    """The share of background pixels in a box, from every step-th pixel."""
    x, y, width, height = box
    seen = purple = 0
    for yy in range(y, y + height, step):
        for xx in range(x, x + width, step):
            seen += 1
            purple += shot.pixel(xx, yy) == PURPLE
    return purple / seen


WIREFRAME_SHARE = 0.83


class SpinningShellTest(unittest.TestCase):
    def test_the_shell_turns_on_its_own_and_the_background_stays(self):
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                first = server.screenshot()
                time.sleep(0.5)
                second = server.screenshot()
                box = model_box(window)
                # The shell is there in both (about a third of the box) ...
                for shot in (first, second):
                    self.assertLess(purple_share(shot, box), 0.85)
                # ... and has moved between them, while the background has not.
                self.assertNotEqual(first.region(*box), second.region(*box))
                strip = left_strip(window)
                self.assertEqual(first.region(*strip), second.region(*strip))
                self.assertEqual(purple_share(first, strip), 1.0)

    def test_p_twice_returns_to_a_filled_shell(self):
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                box = model_box(window)
                # The share of background in the box, as the shell turns:
                # filled 0.61 to 0.79 (least when seen edge-on), wireframe
                # 0.88 (the background shows between the edges).
                self.assertLess(purple_share(server.screenshot(), box), WIREFRAME_SHARE)
                server.key("p")
                wait_for(lambda: purple_share(server.screenshot(), box) > WIREFRAME_SHARE,
                         what="wireframe")
                server.key("p")
                wait_for(lambda: purple_share(server.screenshot(), box) < WIREFRAME_SHARE,
                         what="filled again")
                self.assertIsNone(viewer.process.poll())


if __name__ == "__main__":
    unittest.main()
