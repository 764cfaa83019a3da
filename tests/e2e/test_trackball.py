"""Turning the shell with the mouse: press to hold it, drag to turn it, release
away from the press point to set it spinning, click to stop it.

Only motion and stillness of the window's picture are judged, never exact
pixels: two pictures are the same frame when their bytes are equal.
"""
import time
import unittest

from harness import XServer, start_to_window, wait_for

SIDE = 864  # the window on a 1080-line screen
CENTRE = SIDE // 2  # the trackball's centre, in client pixels
STILL_CHECK = 0.5  # seconds a still picture must stay unchanged


class Window:
    """The viewer window's picture and the pointer in its client pixels."""

    def __init__(self, server, window):
        self.server = server
        self.x, self.y, self.width, self.height = window[2:]

    def picture(self):
        return self.server.screenshot().region(self.x, self.y, self.width, self.height)

    def point(self, x, y):
        """Moves the pointer to client pixel (x, y), which may lie outside."""
        self.server.move(self.x + x, self.y + y)

    def press(self):
        self.server.press()

    def release(self):
        self.server.release()

    def key(self, name):
        self.server.key(name)

    def changed_from(self, before, what="the picture to change"):
        def differs():
            now = self.picture()
            return now if now != before else None

        return wait_for(differs, timeout=10, what=what)

    def settled(self, what="the picture to settle"):
        """The picture once two pictures in a row are the same frame."""
        last = [self.picture()]

        def same_twice():
            now = self.picture()
            if now == last[0]:
                return now
            last[0] = now
            return None

        return wait_for(same_twice, timeout=10, what=what)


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
        self.assertEqual((self.window.width, self.window.height), (SIDE, SIDE))

    def assert_spinning(self, turns=3):
        picture = self.window.picture()
        for _ in range(turns):
            picture = self.window.changed_from(picture, what="the spin to go on")

    def assert_still(self, what):
        picture = self.window.settled(what)
        time.sleep(STILL_CHECK)
        self.assertTrue(self.window.picture() == picture, f"{what}: the picture moved again")
        return picture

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
        held = self.assert_still("holding the button")

        picture = held
        for _ in range(5):
            w.key("j")
            picture = w.changed_from(picture, what="the frame of the j key")
            picture = w.settled()
        spun = picture
        turned_by_spin = difference(held, spun)
        self.assertGreater(turned_by_spin, 0.0)

        w.point(CENTRE + 48, CENTRE)
        w.changed_from(spun, what="the drag's frame")
        dragged = self.assert_still("the pointer at rest during the drag")
        self.assertLess(difference(held, dragged), turned_by_spin / 3,
                        "the drag to the right did not turn the model back")

    def test_release_away_spins_and_a_click_stops(self):
        w = self.window
        w.point(CENTRE, CENTRE)
        w.press()
        held = self.assert_still("holding the button")
        for step in range(1, 6):
            w.point(CENTRE + 6 * step, CENTRE - 2 * step)
        w.changed_from(held, what="the drag to turn the model")
        self.assert_still("the pointer at rest during the drag")

        w.release()  # away from the press point
        self.assert_spinning()

        w.press()
        w.release()  # at the same pixel: a click
        stopped = self.assert_still("after the click")

        # Without the button the pointer turns nothing.
        for x, y in [(100, 100), (700, 650), (CENTRE, CENTRE)]:
            w.point(x, y)
        time.sleep(STILL_CHECK)
        self.assertTrue(w.picture() == stopped, "a move without the button turned the model")

    def test_drag_that_leaves_the_window_keeps_turning_the_model(self):
        w = self.window
        w.point(CENTRE, CENTRE)
        w.press()
        picture = self.assert_still("holding the button")

        # Right of the window, then below and right, then left of it: the
        # window holds the mouse, so every move still turns the model.
        for x, y in [(SIDE + 300, CENTRE), (SIDE + 300, SIDE + 150), (-40, CENTRE)]:
            w.point(x, y)
            w.changed_from(picture, what=f"a turn with the pointer at ({x}, {y})")
            picture = self.assert_still(f"the pointer resting at ({x}, {y})")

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
