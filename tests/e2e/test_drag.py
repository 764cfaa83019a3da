"""Mouse journeys: the model spins from the start, a click stops it, a drag
released away from its press point leaves it spinning until the next click."""
import unittest

from harness import XServer, start_to_window

SPIN_FRAMES = 3  # frames that must each show the model turned further


class DragTest(unittest.TestCase):
    def setUp(self):
        self.server = XServer().__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)
        viewer, window = start_to_window(self.server)
        self.addCleanup(viewer.close)
        self.viewer = viewer
        self.window = window
        x, y, width, height = self.server.client_area(window)
        self.centre = (x + width // 2, y + height // 2)

    def picture(self):
        return self.server.client_picture(self.window)

    def click(self, x, y):
        self.server.move(x, y)
        self.server.press()
        self.server.release()

    def assert_spinning(self):
        """New frames keep coming after all input so far, each turned further."""
        picture = self.picture()
        # Each frame waited for is swapped after the last picture was taken.
        swaps = self.viewer.sync()
        for _ in range(SPIN_FRAMES):
            self.viewer.wait_swaps(swaps + 1, what="the spin to go on")
            now = self.picture()
            swaps = self.viewer.swaps()
            self.assertNotEqual(now, picture, "a new frame of the spin shows the same picture")
            picture = now

    def assert_still(self, what):
        """The viewer waits for input, and a second fence finds no frame
        drawn meanwhile and the same picture."""
        swaps = self.viewer.fence()
        picture = self.picture()
        self.assertEqual(self.viewer.fence(), swaps, f"{what}: a frame was drawn at rest")
        self.assertTrue(self.picture() == picture, f"{what}: the picture moved")

    def test_starts_spinning_and_a_click_stops_it(self):
        self.assert_spinning()
        self.click(*self.centre)
        self.assert_still("after the click")

    def test_release_in_motion_keeps_spinning_until_a_click(self):
        cx, cy = self.centre
        self.click(cx, cy)
        self.assert_still("after the first click")

        # Press, then each move turns the model by one frame, then release
        # away from the press point.
        points = [(cx - 120, cy), (cx - 60, cy + 10), (cx, cy + 20), (cx + 60, cy + 30)]
        self.server.move(*points[0])
        self.server.press()
        swaps = self.viewer.fence()
        for point in points[1:]:
            self.server.move(*point)
            swaps += 1
            self.assertEqual(self.viewer.fence(), swaps, f"frames for the move to {point}")
        self.server.release()
        self.assert_spinning()

        self.click(cx + 30, cy - 40)
        self.assert_still("after the click that stops the spin")


if __name__ == "__main__":
    unittest.main()
