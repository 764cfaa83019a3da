"""Mouse journeys: the model spins from the start, a click stops it, a drag
released away from its press point leaves it spinning until the next click."""
import time
import unittest

from harness import XServer, start_to_window, wait_for

SETTLE = 0.4  # seconds: many frames at any frame rate these machines reach


def client_picture(server, area):
    x, y, width, height = area
    return server.screenshot().region(x, y, width, height)


def moving(server, area):
    """True when the client area changes over a short while."""
    before = client_picture(server, area)
    time.sleep(SETTLE)
    return client_picture(server, area) != before


def keeps_moving(server, area, times=3):
    return all(moving(server, area) for _ in range(times))


def still(server, area):
    return not moving(server, area)


class DragTest(unittest.TestCase):
    def setUp(self):
        self.server = XServer().__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)
        viewer, window = start_to_window(self.server)
        self.addCleanup(viewer.close)
        self.viewer = viewer
        self.area = self.server.client_area(window)
        x, y, width, height = self.area
        self.centre = (x + width // 2, y + height // 2)

    def click(self, x, y):
        self.server.move(x, y)
        self.server.press()
        self.server.release()

    def drag(self, points):
        """Presses at the first point, moves through the others, releases at the last."""
        self.server.move(*points[0])
        self.server.press()
        for point in points[1:]:
            self.server.move(*point)
            time.sleep(0.05)  # let frames apply the increments
        self.server.release()

    def test_starts_spinning_and_a_click_stops_it(self):
        self.assertTrue(keeps_moving(self.server, self.area), "the model spins from the start")
        self.click(*self.centre)
        wait_for(lambda: still(self.server, self.area), timeout=5, what="the model to stop")
        time.sleep(1)
        self.assertTrue(still(self.server, self.area), "a stopped model stays still")

    def test_release_in_motion_keeps_spinning_until_a_click(self):
        cx, cy = self.centre
        self.click(cx, cy)
        wait_for(lambda: still(self.server, self.area), timeout=5, what="the model to stop")

        self.drag([(cx - 120, cy), (cx - 60, cy + 10), (cx, cy + 20), (cx + 60, cy + 30)])
        self.assertTrue(keeps_moving(self.server, self.area),
                        "released away from the press, the model goes on spinning")

        self.click(cx + 30, cy - 40)
        wait_for(lambda: still(self.server, self.area), timeout=5, what="the click to stop it")


if __name__ == "__main__":
    unittest.main()
