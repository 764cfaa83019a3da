"""The viewer in a web page, in headless Chromium: the box, the canvas, the
shell, the keys, the mouse, the end, and the failure path without WebGL."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import DULL_RED, PURPLE, STARTUP_CAPTION, STARTUP_TEXT, WINDOW_TITLE, Page  # noqa: E402

SPIN_FRAMES = 3  # frames that must each show the model turned further


def is_background(colour):
    return lambda pixel: pixel == colour


def near(a, b, tolerance=2):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class StartUpBox(unittest.TestCase):
    def test_box_shows_caption_and_text_and_the_window_waits_for_it(self):
        for way in ("Return", "Escape", "OK"):
            with self.subTest(dismissed_by=way), Page() as page:
                box = page.wait_box()
                self.assertEqual(box, {"caption": STARTUP_CAPTION, "text": STARTUP_TEXT,
                                       "error": False})
                shown = page.js("[document.getElementById('box-caption').textContent,"
                                " document.getElementById('box-text').textContent]")
                self.assertEqual(shown, [STARTUP_CAPTION, STARTUP_TEXT])
                # The program waits in MessageBoxA: no window, no frame yet.
                self.assertIsNone(page.canvas())
                self.assertEqual(page.swaps(), 0)

                page.dismiss_box(way)
                page.wait_swaps(1, "the first frame after the box")
                self.assertFalse(page.js("document.getElementById('box').open"))
                self.assertIsNotNone(page.canvas())
                self.assertEqual(page.js("shellViewer.boxes.length"), 1)


class Window(unittest.TestCase):
    def test_canvas_is_four_fifths_of_the_viewport_high_in_the_screens_pixels(self):
        for scale in (1, 2):
            with self.subTest(device_pixel_ratio=scale), Page(scale=scale) as page:
                page.start()
                canvas = page.canvas()
                self.assertEqual(canvas["ratio"], scale)
                side = int(0.8 * round(canvas["viewportHeight"] * scale))
                self.assertEqual((canvas["width"], canvas["height"]), (side, side))
                self.assertEqual((canvas["left"], canvas["top"]), (0, 0))
                self.assertAlmostEqual(canvas["cssWidth"], side / scale, delta=0.01)
                self.assertAlmostEqual(canvas["cssHeight"], side / scale, delta=0.01)
                # The page's title as the browser reads it back: its white space
                # stripped and collapsed.
                self.assertEqual(page.js("document.title"), " ".join(WINDOW_TITLE.split()))

                picture = page.picture()
                for x, y in [(2, 2), (side - 3, 2), (2, side - 3), (side - 3, side - 3)]:
                    self.assertEqual(picture.pixel(x, y), PURPLE, f"corner pixel ({x}, {y})")

    def test_the_programs_icon_is_the_pages_icon(self):
        with Page() as page:
            page.start()
            # The icon as the browser decodes it: the program's 32x32 picture,
            # opaque where drawn, transparent around it.
            icon = page.driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                const link = document.querySelector("link[rel=icon]");
                if (!link) return done(null);
                const image = new Image();
                image.onerror = () => done({href: link.href.slice(0, 22)});
                image.onload = () => {
                    const canvas = document.createElement("canvas");
                    canvas.width = image.width;
                    canvas.height = image.height;
                    const context = canvas.getContext("2d");
                    context.drawImage(image, 0, 0);
                    const alpha = context.getImageData(0, 0, image.width, image.height)
                        .data.filter((_, i) => i % 4 == 3);
                    done({href: link.href.slice(0, 22), width: image.width,
                          height: image.height,
                          opaque: alpha.filter(a => a == 255).length,
                          clear: alpha.filter(a => a == 0).length});
                };
                image.src = link.href;""")
            self.assertIsNotNone(icon, "the page has no icon")
            self.assertEqual(icon["href"], "data:image/png;base64,")
            self.assertEqual((icon.get("width"), icon.get("height")), (32, 32))
            self.assertGreater(icon["opaque"], 32 * 32 // 4)
            self.assertGreater(icon["clear"], 0)

    def test_the_shell_is_drawn_over_the_purple(self):
        with Page() as page:
            page.start()
            picture = page.picture()
            side = picture.width
            # Lit: bright, pale pixels in the middle third, where the shell is.
            shell = picture.share(lambda p: min(p) > 120, side // 3, 0, side // 3, side)
            self.assertGreater(shell, 0.2, "no pale shell in the middle of the window")
            background = picture.share(is_background(PURPLE))
            self.assertGreater(background, 0.5)
            self.assertLess(background, 0.97)


class Keys(unittest.TestCase):
    def test_f_gives_the_fog_colours_and_p_the_wireframe(self):
        with Page() as page:
            page.start()
            side = page.canvas()["width"]
            page.click(side // 2, side // 2)  # stops the start-up spin
            page.fence()
            filled = page.picture()

            page.key("f")
            page.fence()
            fogged = page.picture()
            self.assertEqual(fogged.pixel(2, 2), DULL_RED)
            self.assertEqual(fogged.share(is_background(PURPLE)), 0.0)
            # The shell fades towards the fog's grey-blue (102, 102, 128).
            greyish = fogged.share(lambda p: p != DULL_RED and near(p, (102, 102, 128), 40))
            self.assertGreater(greyish, 0.02, "no fogged shell")

            page.key("f")
            page.fence()
            self.assertEqual(page.picture(), filled, "f twice is not the filled picture")

            page.key("p")
            page.fence()
            wire = page.picture()
            self.assertEqual(wire.pixel(2, 2), PURPLE)
            # Lines over the purple: more background shows than when filled,
            # and the shell is still there.
            self.assertGreater(wire.share(is_background(PURPLE)),
                               filled.share(is_background(PURPLE)) + 0.02)
            self.assertGreater(wire.share(lambda p: p != PURPLE), 0.02)

            page.key("p")
            page.fence()
            self.assertEqual(page.picture(), filled, "p twice is not the filled picture")

    def test_j_and_k_draw_one_frame_and_change_nothing(self):
        with Page() as page:
            page.start()
            side = page.canvas()["width"]
            page.click(side // 2, side // 2)
            swaps = page.fence()
            still = page.picture()
            for key in ("j", "k"):
                page.key(key)
                swaps += 1
                self.assertEqual(page.fence(), swaps, f"{key}: one frame")
                self.assertEqual(page.picture(), still, f"{key} changed the picture")


class Mouse(unittest.TestCase):
    def assert_still(self, page, what):
        swaps = page.fence()
        picture = page.picture()
        self.assertEqual(page.fence(), swaps, f"{what}: a frame was drawn at rest")
        return swaps, picture

    def assert_spinning(self, page):
        swaps = page.sync()
        picture = page.picture()
        for _ in range(SPIN_FRAMES):
            swaps = page.wait_swaps(swaps + 1, "the spin's next frame")
            turned = page.picture()
            self.assertNotEqual(turned, picture, "a frame of the spin did not turn the model")
            picture = turned

    def test_starts_spinning_and_a_click_stops_it(self):
        with Page() as page:
            page.start()
            self.assert_spinning(page)
            side = page.canvas()["width"]
            page.click(side // 2, side // 2)
            self.assert_still(page, "after the click")

    def test_drag_leaving_the_canvas_keeps_turning_and_a_release_spins(self):
        with Page() as page:
            page.start()
            canvas = page.canvas()
            side, centre = canvas["width"], canvas["width"] // 2
            page.click(centre, centre)
            page.point(centre, centre)
            page.press()
            swaps, picture = self.assert_still(page, "holding the button")

            # Right of the canvas, below it, then back over it: the canvas
            # holds the pointer, so every move turns the model.
            for x, y in [(side + 200, centre), (side + 200, side + 60), (centre - 80, centre)]:
                page.point(x, y)
                swaps += 1
                self.assertEqual(page.fence(), swaps, f"one frame for the move to ({x}, {y})")
                moved = page.picture()
                self.assertNotEqual(moved, picture, f"the move to ({x}, {y}) turned nothing")
                picture = moved

            # Released outside, away from the press: the model spins on.
            page.point(side + 150, centre + 40)
            page.release()
            self.assert_spinning(page)

            # A click stops it.
            page.click(centre, centre)
            swaps, stopped = self.assert_still(page, "after the click")
            # Without the button a move turns nothing and asks for no frame.
            page.point(centre + 50, centre + 70)
            self.assertEqual(page.fence(), swaps, "a move without the button drew a frame")
            self.assertEqual(page.picture(), stopped)


class End(unittest.TestCase):
    def test_esc_ends_with_0_shown_in_the_page_and_start_again_restarts(self):
        with Page() as page:
            page.start()
            page.key("Escape")
            self.assertEqual(page.exit_code(), 0)
            self.assertIsNone(page.canvas())
            self.assertEqual(page.js("document.querySelectorAll('canvas').length"), 0)
            self.assertEqual(page.js("document.getElementById('end-text').textContent"),
                             "shell-viewer ended with exit code 0.")
            page.driver.find_element("id", "start-again").click()
            self.assertEqual(page.wait_box()["caption"], STARTUP_CAPTION)

    def test_ctrl_bracket_types_esc_and_ends_with_0(self):
        with Page() as page:
            page.start()
            page.key_with("ctrl", "[")
            self.assertEqual(page.exit_code(), 0)

    def test_without_webgl_the_error_box_then_exit_code_1(self):
        with Page(flags=["--disable-3d-apis", "--disable-webgl"]) as page:
            page.wait_box()
            page.dismiss_box()
            error = page.wait_box(2)
            self.assertEqual(error["caption"], "Error")
            self.assertTrue(error["error"])
            self.assertIn("failed", error["text"])
            self.assertEqual(page.js("shellViewer.exitCode"), None, "ended before the box")
            page.dismiss_box()
            self.assertEqual(page.exit_code(), 1)
            self.assertEqual(page.js("document.getElementById('end-text').textContent"),
                             "shell-viewer ended with exit code 1.")
            self.assertEqual(page.swaps(), 0)


if __name__ == "__main__":
    unittest.main()
