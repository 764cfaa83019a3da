"""Turning the shell with the mouse: the model spins from the start, press to
hold it, drag to turn it, release away from the press point to set it
spinning, click to stop it. The same journeys run natively and, with the
Windows build, under Wine (tests/windows).

Only motion and stillness of the window's picture are judged, never exact
pixels: two pictures are the same frame when their bytes are equal.
"""
import unittest

from harness import UNDER_WINE, XServer, start_to_window

SIDE = 864  # the client area on a 1080-line screen (natively)
CENTRE = SIDE // 2  # the trackball's centre, in client pixels
SPIN_FRAMES = 3  # frames that must each show the model turned further


class Window:
    """The viewer window's picture and the pointer in its client pixels."""

    def __init__(self, server, window):
        self.server = server
        self.window = window
        self.x, self.y, self.width, self.height = server.client_area(window)

    def picture(self):
        return self.server.client_picture(self.window)

    def point(self, x, y):
        """Moves the pointer to client pixel (x, y), which may lie outside."""
        self.server.move(self.x + x, self.y + y)

    def press(self):
        self.server.press()

    def release(self):
        self.server.release()

    def key(self, name):
        self.server.key(name)

    def click(self, x, y):
        self.point(x, y)
        self.press()
        self.release()


def difference(a, b):
    """Mean difference of two pictures' bytes on a sparse sample: small for a
    slight turn of the shell, large for a clear one."""
    step = 13  # prime to the 4 bytes of a pixel, so every channel is sampled
    sample_a = a[::step]
    sample_b = b[::step]
    return sum(abs(x - y) for x, y in zip(sample_a, sample_b)) / len(sample_a)


class TrackballTest(unittest.TestCase):
    def setUp(self):
        self.server = XServer().__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)
        self.viewer, window = start_to_window(self.server)
        self.addCleanup(self.viewer.close)
        self.window = Window(self.server, window)
        if not UNDER_WINE:  # Wine's own frame takes its part of the window
            self.assertEqual((self.window.width, self.window.height), (SIDE, SIDE))

    def assert_spinning(self):
        """New frames keep coming after all input so far, each turned further."""
        picture = self.window.picture()
        # Each frame waited for is swapped after the last picture was taken.
        swaps = self.viewer.sync()
        for _ in range(SPIN_FRAMES):
            self.viewer.wait_swaps(swaps + 1, what="the spin to go on")
            now = self.window.picture()
            swaps = self.viewer.swaps()
            self.assertNotEqual(now, picture, "a new frame of the spin shows the same picture")
            picture = now

    def assert_still(self, what):
        """The viewer waits for input with its last frame on screen, and a
        second fence finds no frame drawn meanwhile and the same picture.
        Returns (swap count, picture)."""
        swaps = self.viewer.fence()
        picture = self.window.picture()
        self.assertEqual(self.viewer.fence(), swaps, f"{what}: a frame was drawn at rest")
        self.assertTrue(self.window.picture() == picture, f"{what}: the picture moved")
        return swaps, picture

    def assert_one_frame(self, swaps, picture, what):
        """Exactly one frame since the swap count given, and it shows a
        change. Returns (swap count, picture)."""
        now = self.viewer.fence()
        self.assertEqual(now, swaps + 1, f"{what}: frames drawn")
        changed = self.window.picture()
        self.assertFalse(changed == picture, f"{what}: the picture did not change")
        return now, changed

    def test_starts_spinning_and_a_click_stops_it(self):
        self.assert_spinning()
        self.window.click(CENTRE, CENTRE)
        self.assert_still("after the click")

    def test_press_during_the_start_up_spin_holds_the_model(self):
        w = self.window
        self.assert_spinning()
        w.point(CENTRE, CENTRE)
        w.press()
        self.assert_still("holding the button")

    def test_drag_to_the_right_turns_back_what_the_start_up_spin_turned(self):
        # The start-up spin turns the front to the left, 2 degrees a frame
        # about the vertical; a drag to the right must turn it the other way.
        # With the button held and no move yet, each frame asked for by the
        # j key applies that start-up step once more: five of them turn the
        # model 10 degrees, and one move 48 pixels right of the press turns it
        # about 10.1 degrees back. This holds whatever way the model faces.
        w = self.window
        w.point(CENTRE, CENTRE)
        w.press()
        swaps, held = self.assert_still("holding the button")

        picture = held
        for _ in range(5):
            w.key("j")
            swaps, picture = self.assert_one_frame(swaps, picture, "the j key")
        spun = picture
        turned_by_spin = difference(held, spun)
        self.assertGreater(turned_by_spin, 0.0)

        w.point(CENTRE + 48, CENTRE)
        self.assert_one_frame(swaps, spun, "one move of the drag")
        _, dragged = self.assert_still("the pointer at rest during the drag")
        self.assertLess(difference(held, dragged), turned_by_spin / 3,
                        "the drag to the right did not turn the model back")

    def test_release_away_spins_and_a_click_stops(self):
        w = self.window
        w.point(CENTRE, CENTRE)
        w.press()
        swaps, held = self.assert_still("holding the button")
        for step in range(1, 6):
            w.point(CENTRE + 6 * step, CENTRE - 2 * step)
        turned = self.viewer.fence()
        self.assertGreater(turned, swaps, "the drag drew no frame")
        _, dragged = self.assert_still("the pointer at rest during the drag")
        self.assertFalse(dragged == held, "the drag did not turn the model")

        w.release()  # away from the press point
        self.assert_spinning()

        w.press()
        w.release()  # at the same pixel: a click
        swaps, stopped = self.assert_still("after the click")

        # Without the button the pointer turns nothing and asks for no frame.
        for x, y in [(100, 100), (700, 650), (CENTRE, CENTRE)]:
            w.point(x, y)
        self.assertEqual(self.viewer.fence(), swaps, "a move without the button drew a frame")
        self.assertTrue(w.picture() == stopped, "a move without the button turned the model")

    def test_release_in_motion_keeps_spinning_until_a_click(self):
        w = self.window
        w.click(CENTRE, CENTRE)
        self.assert_still("after the first click")

        # Press, then each move turns the model by one frame, then release
        # away from the press point.
        points = [(CENTRE - 120, CENTRE), (CENTRE - 60, CENTRE + 10), (CENTRE, CENTRE + 20),
                  (CENTRE + 60, CENTRE + 30)]
        w.point(*points[0])
        w.press()
        swaps = self.viewer.fence()
        for point in points[1:]:
            w.point(*point)
            swaps += 1
            self.assertEqual(self.viewer.fence(), swaps, f"frames for the move to {point}")
        w.release()
        self.assert_spinning()

        w.click(CENTRE + 30, CENTRE - 40)
        self.assert_still("after the click that stops the spin")

    def test_drag_that_leaves_the_window_keeps_turning_the_model(self):
        w = self.window
        w.point(CENTRE, CENTRE)
        w.press()
        swaps, picture = self.assert_still("holding the button")

        # Right of the window, then below and right, then left of it: the
        # window holds the mouse, so every move still turns the model.
        for x, y in [(SIDE + 300, CENTRE), (SIDE + 300, SIDE + 150), (-40, CENTRE)]:
            w.point(x, y)
            swaps, picture = self.assert_one_frame(swaps, picture,
                                                   f"a move to ({x}, {y}) outside")
            self.assert_still(f"the pointer resting at ({x}, {y})")

        # The release outside reaches the window too: away from the press,
        # it leaves the model spinning.
        w.release()
        self.assert_spinning()

        w.point(CENTRE, CENTRE)
        w.press()
        w.release()
        self.assert_still("after a click back in the window")


if __name__ == "__main__":
    unittest.main()
