"""The viewer as a native Wayland client of a headless sway whose output is
scaled, as on a HiDPI screen, at 1.25, 1.5 and 2: its picture is drawn in the
output's pixels, not drawn at a fraction of them and upscaled, and the
window's size on screen, its keys and the trackball are those at scale 1."""
import math
import os
import tempfile
import unittest

from desktops import (KeyboardOnSeat, SwayCompositor, VirtualPointer, WaylandDesktop,
                      WaylandViewer, served_by_sdl3, start_on_wayland)
from harness import (APP_ID, DULL_RED, PURPLE, STARTUP_CAPTION, WINDOW_TITLE, read_report,
                     wait_for)

SIDE = 864  # pixels: four fifths of the 1080-pixel output's height, at any scale
SCALES = (1.25, 1.5, 2)  # each compared with scale 1
# The drag, in pixels from the window's corner: multiples of 30, so that they
# are whole logical units at every scale (4/5, 2/3 and 1/2 of a pixel's count).
PRESS = 420
DRAG = 90  # to the right
CORNER = (100, 50)  # where the window is moved, in logical units


def uniform_block_share(picture):
    """Of the 2x2 blocks of pixels (at even places) that the shell covers,
    the share that are one colour. A picture drawn at half the size and
    upscaled has nothing but such blocks; the shell drawn in the output's
    pixels has edges and lighting that fall across them."""
    blocks = uniform = 0
    for y in range(0, picture.height - 1, 2):
        for x in range(0, picture.width - 1, 2):
            block = [picture.pixel(x + dx, y + dy) for dy in (0, 1) for dx in (0, 1)]
            if PURPLE in block:
                continue
            blocks += 1
            uniform += all(pixel == block[0] for pixel in block)
    return uniform / blocks if blocks else 1.0


class ScaledOutputTest(unittest.TestCase):
    def journey(self, scale):
        """Starts the viewer on an output at the scale, checks its picture and
        keys, drags from (PRESS, PRESS) DRAG pixels to the right and releases,
        and ends it with Esc. Returns the turn the drag made, as the state
        probe saw it at the exit: (angle in degrees, axis)."""
        handle, log = tempfile.mkstemp(prefix="state-probe-")
        os.close(handle)
        self.addCleanup(os.unlink, log)
        with SwayCompositor(scale=scale) as compositor, KeyboardOnSeat(compositor), \
                VirtualPointer(compositor) as pointer:
            wait_for(lambda: compositor.keyboards() != [], what="the keyboard on the seat")
            viewer = start_on_wayland(compositor, extra_env={"STATE_PROBE_LOG": log})
            with viewer:
                # The window on screen, where sway has placed it by now: SIDE
                # pixels, as near as whole logical units come. Sway centres a
                # window, at half a unit where the room left is odd (scale
                # 1.25); moved to a whole unit, the window's corner is where
                # its tree says, and the pointer's place in it is known.
                compositor.wait_window_pixel(APP_ID, 1, 1, PURPLE)
                self.assertTrue(compositor.command(f'[app_id="{APP_ID}"] move absolute position '
                                                   f'{CORNER[0]} {CORNER[1]}'))
                wait_for(lambda: compositor.windows()[APP_ID]["rect"]["x"] == CORNER[0],
                         what=f"the window moved to {CORNER}")
                compositor.wait_window_pixel(APP_ID, 1, 1, PURPLE)
                x, y, width, height = compositor.window_place(APP_ID)  # logical units
                self.assertEqual((width, height), (round(SIDE / scale),) * 2)
                picture = compositor.picture(x, y, width, height)
                self.assertEqual((picture.width, picture.height),
                                 (math.floor(width * scale),) * 2)
                share = uniform_block_share(picture)
                self.assertLess(share, 0.9, f"at scale {scale} the picture is upscaled: "
                                            f"{share:.0%} of the shell's 2x2 blocks are uniform")

                viewer.take_keyboard()
                for colour in (DULL_RED, PURPLE):  # fog on, and off again
                    compositor.type("f")
                    viewer.sync()
                    compositor.wait_window_pixel(APP_ID, 5, 5, colour)

                # The pointer in the compositor's units: a pixel is 1/scale of one.
                pointer.move(x + round(PRESS / scale), y + round(PRESS / scale))
                pointer.press()
                pointer.move(x + round((PRESS + DRAG) / scale), y + round(PRESS / scale))
                pointer.release()
                viewer.sync()
                compositor.type("-k", "Escape")
                self.assertEqual(viewer.wait_exit(10), 0, viewer.stderr.decode())
        report = read_report(log)
        # Drawn in the output's pixels: the program's window is SIDE pixels
        # square, and so is the surface SDL gave its frames, which the
        # compositor shows at the window's size above.
        self.assertEqual(report["window"], f"{SIDE} {SIDE}")
        self.assertEqual(report["drawable"], f"{SIDE} {SIDE}",
                         f"at scale {scale} the frames are drawn at another size and scaled")
        angle, *axis = (float(value) for value in report["rotation"].split())
        return angle, axis

    def test_at_each_scale_the_picture_is_sharp_and_a_drag_turns_the_model_as_at_scale_1(self):
        angle, axis = self.journey(1)
        # 90 pixels across the 864-pixel window: about a fifth of a quarter turn.
        self.assertGreater(angle, 10.0)
        self.assertGreater(abs(axis[1]), 0.9 * max(map(abs, axis)), "about the vertical")
        for scale in SCALES:
            with self.subTest(scale=scale):
                self.assertEqual(self.journey(scale), (angle, axis),
                                 "the same drag on screen, another turn")

    def test_by_default_a_native_client_where_sdl_3_meets_a_scaled_output(self):
        # A Wayland desktop that runs Xwayland too. The box is whatever SDL
        # shows there (zenity, or SDL 2's own X11 box), closed by sway.
        for scale in (1,) + SCALES:
            native = scale != 1 and served_by_sdl3()
            with self.subTest(scale=scale), SwayCompositor(scale=scale, xwayland=True) as sway:
                desktop = WaylandDesktop(sway)
                with WaylandViewer(desktop) as viewer:
                    box = wait_for(lambda: desktop.titled(STARTUP_CAPTION), timeout=15,
                                   what=f"the box (windows {list(sway.windows())})")
                    self.assertTrue(sway.command(f"[con_id={box['id']}] kill"))
                    wait_for(viewer.boxes_returned, what="the box call to return")
                    window = wait_for(lambda: desktop.titled(WINDOW_TITLE), timeout=15,
                                      what="the viewer's window")
                    viewer.wait_swaps(1, what="the first frame")
                    self.assertEqual(window["shell"], "xdg_shell" if native else "xwayland")
                    width, height = window["window_rect"]["width"], window["window_rect"]["height"]
                    self.assertEqual((width, height), (round(SIDE / scale),) * 2)


if __name__ == "__main__":
    unittest.main()
