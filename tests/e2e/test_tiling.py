"""The viewer under tiling managers, which tile every window that does not
say its size is fixed: i3 on Xvfb, and sway with the viewer as an X client
(Xwayland, where it goes on a Wayland desktop by default). The window floats
at its own size and shows the whole picture."""
import json
import unittest

from desktops import TilingXServer, XwaylandServer, start_under_window_manager
from harness import (APP_ID, DULL_RED, PURPLE, background, model_box, purple_share, start_to_window,
                     wait_for)

SIDE = 864
CORNERS = [(5, 5), (SIDE - 6, 5), (5, SIDE - 6), (SIDE - 6, SIDE - 6)]


def i3_node(server, wid):
    """i3's node of an X window."""
    def walk(node):
        if node.get("window") == wid:
            return node
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            found = walk(child)
            if found:
                return found
        return None

    return walk(json.loads(server.run("i3-msg", "-t", "get_tree").stdout))


class TilingTest(unittest.TestCase):
    def assert_whole_picture(self, server, window):
        """The client area is the fixed square, drawn at that size: the
        background in every corner, the shell in the middle (in its box, as
        the spinning shell leaves its centre pixel now and then). (i3 4.25 puts a
        floating window's frame where the window asked to be, and with its
        title bar the top rows of the client can end above the screen, where
        the server has no pixels of it.)"""
        window = server.window_titled(window[1]) or window
        self.assertEqual(server.client_area(window)[2:], (SIDE, SIDE))
        hidden = max(0, -server.client_area(window)[1])
        self.assertLess(hidden, SIDE // 4, "most of the window on the screen")
        shot = server.client_shot(window)
        self.assertEqual((shot.width, shot.height + hidden), (SIDE, SIDE))
        for x, y in CORNERS:
            self.assertEqual(shot.pixel(x, max(0, y - hidden)), PURPLE, f"pixel {x},{y}")
        x, y, width, height = model_box(SIDE)
        top = max(0, y - hidden)
        self.assertLess(purple_share(shot, (x, top, width, y + height - hidden - top)), 0.85,
                        "the shell in the middle")

    def fog_and_escape(self, server, viewer, window):
        server.key("f")
        viewer.wait_swaps(viewer.sync() + 1)
        self.assertEqual(background(server, window), DULL_RED)
        server.key("Escape")
        self.assertEqual(viewer.wait_exit(10), 0)

    def test_i3_floats_the_window_at_its_size(self):
        with TilingXServer() as server:
            viewer, window = start_under_window_manager(server)
            with viewer:
                viewer.wait_swaps(viewer.sync() + 1)
                self.assert_whole_picture(server, window)
                self.assertIn(i3_node(server, window[0])["floating"], ("auto_on", "user_on"))
                self.fog_and_escape(server, viewer, window)

    def test_sway_floats_the_x_window_at_its_size(self):
        with XwaylandServer() as server:
            compositor = server.compositor
            viewer, window = start_to_window(server)
            with viewer:
                node = compositor.wait_app(APP_ID)
                self.assertEqual(node["type"], "floating_con")
                wait_for(lambda: compositor.window_place(APP_ID)[2:] == (SIDE, SIDE),
                         what=f"a {SIDE}x{SIDE} window (now {compositor.window_place('shell-viewer')})")
                viewer.wait_swaps(viewer.sync() + 1)
                self.assert_whole_picture(server, window)
                # What the compositor shows: the picture fills the window.
                for x, y in CORNERS:
                    compositor.wait_window_pixel(APP_ID, x, y, PURPLE)
                self.fog_and_escape(server, viewer, window)


if __name__ == "__main__":
    unittest.main()
