"""The viewer as a native Wayland client (SDL_VIDEODRIVER=wayland) of a
headless sway: its box (zenity), its window, keys from a keyboard that came
after the start, full screen undone, and its exit."""
import contextlib
import os
import signal
import tempfile
import time
import unittest

from desktops import (KeyboardOnSeat, SwayCompositor, WaylandViewer, package_version,
                      served_by_sdl3, start_on_wayland)
from harness import (APP_ID, DULL_RED, PURPLE, STARTUP_CAPTION, STARTUP_TEXT, WINDOW_TITLE,
                     child_processes, process_exists, wait_for)

SIDE = 864


def late_keyboard_crashes_sdl():
    """Whether SDL itself may die of the first key of a keyboard that comes
    after the start: SDL 2 itself, not SDL 3 serving its API, under sway.
    When sway sends such a keyboard's modifiers before its keymap, SDL
    drops them and keeps an invalid layout group, which it then hands to
    libxkbcommon (before 1.9), and libxkbcommon reads past its array
    (xkb_keymap_key_get_syms_by_level). Sway 1.10 (Debian 13) sends them so
    every time; sway 1.7 (Debian 12) now and then on a busy machine. Nothing
    the program does reaches that path; SDL 3 keeps a valid group."""
    return not served_by_sdl3() and package_version("xkbcommon") < (1, 9)


class WaylandTest(unittest.TestCase):
    def test_box_window_keys_from_a_later_keyboard_full_screen_and_escape(self):
        # Where SDL dies of a later keyboard, the rest of the journey still
        # runs, with the keyboard there from the start.
        later = not late_keyboard_crashes_sdl()
        with SwayCompositor() as compositor, contextlib.ExitStack() as early:
            if later:
                self.assertEqual(compositor.keyboards(), [], "no keyboard at the start")
            else:
                early.enter_context(KeyboardOnSeat(compositor))
                wait_for(lambda: compositor.keyboards() != [], what="the keyboard on the seat")
            viewer = start_on_wayland(compositor)
            with viewer:
                self.assertEqual(viewer.boxes_shown(), [(0, STARTUP_CAPTION, STARTUP_TEXT)])
                self.assertEqual(viewer.boxes_returned(), [0], "closed counts as dismissed")
                node = compositor.windows()[APP_ID]
                self.assertEqual(node["name"], WINDOW_TITLE)
                compositor.wait_window_pixel(APP_ID, 5, 5, PURPLE)
                self.assertEqual(compositor.window_place(APP_ID)[2:], (SIDE, SIDE))

                with KeyboardOnSeat(compositor) if later else contextlib.nullcontext():
                    viewer.take_keyboard()
                    compositor.type("f")
                    viewer.wait_swaps(viewer.sync() + 1)
                    compositor.wait_window_pixel(APP_ID, 5, 5, DULL_RED)

                    # The compositor's full screen is left again at once.
                    self.assertTrue(compositor.command(f'[app_id="{APP_ID}"] fullscreen enable'))
                    wait_for(lambda: compositor.windows()[APP_ID]["fullscreen_mode"] == 0 and
                             compositor.window_place(APP_ID)[2:] == (SIDE, SIDE),
                             what="full screen undone "
                                  f"(now {compositor.window_place('shell-viewer')})")
                    viewer.wait_swaps(viewer.sync() + 1)
                    for corner in [(5, 5), (SIDE - 6, SIDE - 6)]:
                        compositor.wait_window_pixel(APP_ID, *corner, DULL_RED)
                    self.assertEqual(compositor.window_place(APP_ID)[2:], (SIDE, SIDE))

                    compositor.type("-k", "Escape")
                    self.assertEqual(viewer.wait_exit(10), 0)
                self.assertEqual(compositor.windows(), {})

    def test_keys_from_a_keyboard_there_from_the_start(self):
        with SwayCompositor() as compositor, KeyboardOnSeat(compositor):
            wait_for(lambda: compositor.keyboards() != [], what="the keyboard on the seat")
            viewer = start_on_wayland(compositor)
            with viewer:
                viewer.take_keyboard()
                # Shift held as a modifier: wtype's own "F" is a key of its own
                # keymap with that symbol and no Shift, which SDL 2 reports as
                # the key of F without Shift.
                shift_f = ["-M", "shift", "f", "-m", "shift"]
                for keys, colour in [(["f"], DULL_RED), (shift_f, DULL_RED), (["f"], PURPLE)]:
                    compositor.type(*keys)
                    viewer.sync()  # the key is handled, and any frame it asked for drawn
                    compositor.wait_window_pixel(APP_ID, 5, 5, colour)
                compositor.type("-k", "Escape")
                self.assertEqual(viewer.wait_exit(10), 0)

    def test_without_zenity_the_text_goes_to_standard_error_and_the_viewer_goes_on(self):
        with SwayCompositor() as compositor, tempfile.TemporaryDirectory() as empty:
            # A PATH with what the viewer itself runs, and no zenity.
            for tool in ("timeout",):
                os.symlink(f"/usr/bin/{tool}", os.path.join(empty, tool))
            viewer = WaylandViewer(compositor, extra_env={"PATH": empty})
            with viewer:
                compositor.wait_app(APP_ID)
                viewer.wait_swaps(1, what="the first frame")
                self.assertEqual(viewer.boxes_returned(), [-1], "no box was shown")
                lines = viewer.stderr_so_far().decode().splitlines()
                self.assertIn(f"{STARTUP_CAPTION}: {STARTUP_TEXT}", lines)
                self.assertTrue(any(line.startswith("shell-viewer: no message box could be shown")
                                    for line in lines), lines)
                self.assertNotIn("zenity", compositor.windows())

    def test_termination_request_while_the_box_is_up_ends_the_viewer_and_zenity(self):
        with SwayCompositor() as compositor:
            for request, status in [(signal.SIGTERM, 0), (signal.SIGINT, 130)]:
                with self.subTest(request.name), WaylandViewer(compositor) as viewer:
                    compositor.wait_app("zenity")
                    pid = viewer.viewer_pid()
                    box_processes = child_processes(pid)
                    self.assertEqual(len(box_processes), 1, "zenity, which SDL waits for")
                    started = time.monotonic()
                    os.kill(pid, request)
                    code = viewer.wait_exit(5)
                    self.assertLess(time.monotonic() - started, 1.0)
                    self.assertEqual(code, status)
                    self.assertEqual([p for p in box_processes if process_exists(p)], [])
                    wait_for(lambda: compositor.windows() == {}, timeout=1,
                             what=f"no window left (windows {list(compositor.windows())})")
                    # Not taken for a box that could not be shown.
                    self.assertNotIn(b"no message box could be shown", viewer.stderr)


if __name__ == "__main__":
    unittest.main()
