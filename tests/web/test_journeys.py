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


# Screens the page is shown on: CSS pixels, the device pixel ratio, and
# whether it is touched (a phone's or tablet's) or has a mouse; and the
# screen it changes to while the program runs, if any.
SCREENS = [
    ("phone in portrait", (390, 844, 3, True), None),
    ("phone in landscape", (844, 390, 3, True), None),
    ("phone turned while running", (390, 844, 3, True), (844, 390, 3, True)),
    ("tablet", (820, 1180, 2, True), None),
    ("desktop", (1280, 800, 1, False), None),
    ("desktop at ratio 2", (1280, 800, 2, False), None),
    ("desktop window made smaller", (1280, 800, 1, False), (1000, 700, 1, False)),
]


class Screens(unittest.TestCase):
    """On every screen the square is whole and sharp, a drag (a finger's or
    the mouse's) turns the model, a tap or click stops it, and the page does
    not zoom."""

    def assert_square_fits(self, page):
        canvas, viewport = page.canvas(), page.js(
            "[window.innerWidth, window.innerHeight, window.devicePixelRatio,"
            " window.visualViewport.scale]")
        width, height, ratio, zoom = viewport
        self.assertEqual(zoom, 1, "the page is zoomed")
        side = int(0.8 * min(round(width * ratio), round(height * ratio)))
        self.assertEqual((canvas["width"], canvas["height"]), (side, side))
        self.assertAlmostEqual(canvas["cssWidth"] * ratio, side, delta=0.01, msg="not sharp")
        self.assertGreaterEqual(min(canvas["left"], canvas["top"]), 0)
        self.assertLessEqual(canvas["left"] + canvas["cssWidth"], width + 0.01)
        self.assertLessEqual(canvas["top"] + canvas["cssHeight"], height + 0.01)
        return side

    def drag(self, page, touch, path):
        if touch:
            page.touch(path[0])
            for x, y in path[1:]:
                page.slide(x, y)
                yield
            page.lift()
        else:
            page.point(*path[0])
            page.press()
            for x, y in path[1:]:
                page.point(x, y)
                yield
            page.release()

    def stop(self, page, touch, x, y):
        (page.tap if touch else page.click)(x, y)
        swaps = page.fence()
        picture = page.picture()
        self.assertEqual(page.fence(), swaps, "a frame was drawn at rest")
        return swaps, picture

    def test_the_square_fits_a_drag_turns_and_a_tap_stops(self):
        for name, device, changed in SCREENS:
            touch = device[3]
            with self.subTest(screen=name), Page(device=device) as page:
                page.start()
                side = self.assert_square_fits(page)
                if changed is not None:
                    page.emulate(*changed)
                    page.wait("document.querySelector('canvas.shell-window').width == "
                              f"Math.trunc(0.8 * Math.min(Math.round(innerWidth * devicePixelRatio),"
                              " Math.round(innerHeight * devicePixelRatio)))",
                              "the canvas to fit the new viewport")
                    side = self.assert_square_fits(page)
                centre = side // 2
                swaps, picture = self.stop(page, touch, centre, centre)
                step = max(side // 10, 8)
                path = [(centre, centre), (centre + step, centre), (centre + step, centre + step)]
                for _ in self.drag(page, touch, path):
                    swaps += 1
                    self.assertEqual(page.fence(), swaps, "one frame for each move")
                    moved = page.picture()
                    self.assertNotEqual(moved, picture, "the drag turned nothing")
                    picture = moved
                # Lifted while moving, away from the press: the model spins on.
                swaps = page.sync()
                page.wait_swaps(swaps + 2, "the spin after the drag")
                self.stop(page, touch, centre, centre)
                if touch:
                    # A pinch beside the square, and a second finger on it,
                    # zoom nothing.
                    width, height, ratio, _ = changed or device
                    css = side / ratio
                    page.pinch(css + (width - css) / 2 if width > css else 20,
                               css + (height - css) / 2 if height > css else 20, 3)
                    page.touch((centre, centre), (centre + step, centre))
                    page.lift()
                    self.assert_square_fits(page)
                self.assertEqual(page.errors(), [])

    def test_the_keys_on_a_touch_screen_are_typed_as_the_keyboards(self):
        with Page(device=(390, 844, 3, True)) as page:
            page.start()
            if not page.js("matchMedia('(pointer: coarse)').matches"):
                self.skipTest("this browser's touch emulation keeps a fine pointer")
            self.assertTrue(page.js("!document.getElementById('keys').hidden"))
            side = page.canvas()["width"]
            swaps, _ = self.stop(page, True, side // 2, side // 2)
            self.tap_key(page, "f")
            swaps += 1
            self.assertEqual(page.fence(), swaps, "f: one frame")
            self.assertEqual(page.picture().pixel(2, 2), DULL_RED)
            self.tap_key(page, "Escape")
            self.assertEqual(page.exit_code(), 0)

    def tap_key(self, page, key):
        """A finger's tap on the on-screen key, beside the square."""
        x, y = page.js(f"""(() => {{
            const box = document.querySelector('#keys [data-key={key}]').getBoundingClientRect();
            return [(box.left + box.width / 2) * devicePixelRatio,
                    (box.top + box.height / 2) * devicePixelRatio];
        }})()""")
        side = page.canvas()["width"]
        self.assertFalse(x < side and y < side, f"the key {key} is on the square")
        page.tap(x, y)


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
            self.assertEqual(page.js("document.title"), "shell-viewer has ended")
            self.assertEqual(page.errors(), [], "the end is no error of the page's")
            page.driver.find_element("id", "start-again").click()
            self.assertEqual(page.wait_box()["caption"], STARTUP_CAPTION)

    def test_a_failed_download_names_the_file_and_what_to_try(self):
        for file in ("shell-viewer.wasm", "shell-viewer.js"):
            with self.subTest(file=file), Page(blocked=[f"*/{file}"],
                                               errors_expected=True) as page:
                text = page.wait(f"document.getElementById('loading-text').textContent"
                                 f".includes('{file} could not be loaded') &&"
                                 " document.getElementById('loading-text').textContent",
                                 "the page to say which file failed")
                self.assertIn("reload", text)
                self.assertIsNone(page.canvas())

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
            self.assertIn("no WebGL", page.js("document.getElementById('end-advice').textContent"))
            self.assertFalse(page.js("document.getElementById('end-advice').hidden"))
            self.assertTrue(page.js("document.getElementById('start-again').hidden"),
                            "starting again cannot help")
            self.assertEqual(page.swaps(), 0)


if __name__ == "__main__":
    unittest.main()
