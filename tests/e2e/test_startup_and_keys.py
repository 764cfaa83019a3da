"""Start-up, window geometry, background, key commands and the ways out."""
import ctypes
import re
import time
import unittest

from harness import (DULL_RED, PURPLE, STARTUP_CAPTION, STARTUP_TEXT, UNDER_WINE, WINDOW_TITLE,
                     NoServer, Viewer, XServer, background, start_to_window, stop_model)


class StartupTest(unittest.TestCase):
    def test_box_comes_first_and_return_dismisses_it(self):
        with XServer() as server, Viewer(server) as viewer:
            box = viewer.wait_window(STARTUP_CAPTION)
            self.assertIsNone(server.window_titled(WINDOW_TITLE),
                              "the viewer window must not exist while the box is up")
            self.assertEqual(viewer.boxes_shown(), [(0, STARTUP_CAPTION, STARTUP_TEXT)])
            time.sleep(0.5)  # the box waits for the user, however long
            self.assertEqual(viewer.boxes_returned(), [])
            self.assertIsNone(server.window_titled(WINDOW_TITLE))

            viewer.dismiss_box(box)
            window = viewer.wait_window(WINDOW_TITLE)
            self.assertEqual(window[2:], (50, 50, 864, 864))
            server.wait_no_window(STARTUP_CAPTION)

    def test_escape_also_dismisses_the_box(self):
        with XServer() as server, Viewer(server) as viewer:
            box = viewer.wait_window(STARTUP_CAPTION)
            viewer.dismiss_box(box, key="Escape")
            viewer.wait_window(WINDOW_TITLE)
            self.assertIsNone(viewer.process.poll())

    def test_window_is_four_fifths_of_the_screens_shorter_side(self):
        # A portrait screen too: the whole square is on it.
        for width, height, side in [(1920, 1080, 864), (1024, 768, 614), (1280, 1024, 819),
                                    (1080, 1920, 864)]:
            with self.subTest(screen=(width, height)):
                with XServer(width, height) as server:
                    viewer, window = start_to_window(server)
                    with viewer:
                        self.assertEqual(window[2:], (50, 50, side, side))


def set_key_symbols(server, symbols):
    """Gives keys other symbols, as another layout does: {X keycode: (symbol,
    shifted symbol)}."""
    server.not_shared()
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    display = xlib.XOpenDisplay(server.display.encode())
    if not display:
        raise RuntimeError(f"cannot open display {server.display}")
    try:
        for code, pair in symbols.items():
            keysyms = (ctypes.c_ulong * 2)(*pair)
            xlib.XChangeKeyboardMapping(ctypes.c_void_p(display), code, 2, keysyms, 1)
        xlib.XSync(ctypes.c_void_p(display), 0)
    finally:
        xlib.XCloseDisplay(ctypes.c_void_p(display))


class KeyTest(unittest.TestCase):
    """Each command asks for exactly one frame; keys that are no command ask
    for none. The model is stopped first, so every frame is counted."""

    def assert_keys_draw(self, server, viewer, window, keys, frames, colour):
        before = viewer.fence()
        server.key(*keys)
        self.assertEqual(viewer.fence(), before + frames, f"frames drawn for {keys}")
        self.assertEqual(background(server, window), colour, f"background after {keys}")

    def test_keys_toggle_fog_background_and_escape_exits_cleanly(self):
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                stop_model(server, viewer, window)
                self.assertEqual(background(server, window), PURPLE)
                self.assert_keys_draw(server, viewer, window, ["f"], 1, DULL_RED)
                self.assert_keys_draw(server, viewer, window, ["f"], 1, PURPLE)
                # Upper case is no command.
                self.assert_keys_draw(server, viewer, window, ["shift+f"], 0, PURPLE)
                self.assert_keys_draw(server, viewer, window, ["Caps_Lock", "f", "Caps_Lock"], 0,
                                      PURPLE)
                self.assert_keys_draw(server, viewer, window, ["f"], 1, DULL_RED)

                server.key("Escape")
                self.assertEqual(viewer.wait_exit(5), 0)
                if not UNDER_WINE:  # where standard error holds Wine's trace
                    self.assertEqual(viewer.stderr, b"")
                self.assertIsNone(server.window_titled(WINDOW_TITLE))

    def test_a_command_is_the_letter_the_layout_puts_on_a_key(self):
        # A Russian layout's letters on the keys of A, B, C, D and F (evdev
        # keycodes 38, 56, 54, 40, 41; Cyrillic keysyms, capitals 0x20
        # above): the one on the key of F is no command. And 'f' on the key
        # of P (33) is.
        russian = {38: 0x6C6, 56: 0x6C9, 54: 0x6D3, 40: 0x6D7, 41: 0x6C1}
        symbols = {code: (small, small + 0x20) for code, small in russian.items()}
        symbols[33] = (0x66, 0x46)
        with XServer() as server:
            set_key_symbols(server, symbols)
            viewer, window = start_to_window(server)
            with viewer:
                stop_model(server, viewer, window)
                self.assert_keys_draw(server, viewer, window, ["Cyrillic_a"], 0, PURPLE)
                self.assert_keys_draw(server, viewer, window, ["shift+Cyrillic_a"], 0, PURPLE)
                self.assert_keys_draw(server, viewer, window, ["f"], 1, DULL_RED)
                server.key("Escape")
                self.assertEqual(viewer.wait_exit(5), 0)

    def test_keys_with_alt_are_no_commands_and_ctrl_bracket_is_escape(self):
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                stop_model(server, viewer, window)
                # Keys with Alt type system characters, not WM_CHAR.
                self.assert_keys_draw(server, viewer, window, ["alt+f"], 0, PURPLE)
                self.assert_keys_draw(server, viewer, window, ["alt+Escape"], 0, PURPLE)
                self.assertIsNone(viewer.process.poll(), "Alt+Esc must not close the viewer")
                self.assert_keys_draw(server, viewer, window, ["f"], 1, DULL_RED)

                # Ctrl+[ types the Esc character.
                server.key("ctrl+bracketleft")
                self.assertEqual(viewer.wait_exit(5), 0)

    def test_alt_f4_closes_like_the_frame(self):
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                stop_model(server, viewer, window)
                # F4 by its keycode (evdev 70): given the name, xdotool on Debian
                # testing picks the level of F4 that needs Alt, and sends Alt+F4.
                self.assert_keys_draw(server, viewer, window, ["70"], 0, PURPLE)
                self.assertIsNone(viewer.process.poll(), "F4 without Alt must not close the viewer")
                server.key("alt+F4")
                self.assertEqual(viewer.wait_exit(5), 0)

    def test_close_request_from_the_window_manager_exits_cleanly(self):
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                server.close_request(window[0])
                self.assertEqual(viewer.wait_exit(5), 0)


# Each way OpenGL can be missing or refuse the viewer that a test can cause:
# (what, a server with GLX, the viewer's environment, also under Wine). Each
# ends the same way: the start-up box, then the Error box, then exit code 1.
# Under Wine (8.0) a GLX that refuses the context and a driver that cannot
# load make Wine give up OpenGL ("couldn't initialize OpenGL"), and
# ChoosePixelFormat fails as it should, but Wine then never shows the Error
# box that the program asks for: Wine's business, not the program's.
OPENGL_FAILURES = [
    ("no GLX on the display", False, {}, True),
    # As over ssh -X: servers have indirect GLX off.
    ("GLX refuses the context (indirect rendering)", True, {"LIBGL_ALWAYS_INDIRECT": "1"}, False),
    # Mesa up to 24.1 loads its driver from LIBGL_DRIVERS_PATH; later ones
    # (Debian 13 on) have it built in and find it by GALLIUM_DRIVER.
    ("the driver cannot load", True,
     {"LIBGL_DRIVERS_PATH": "/nonexistent", "GALLIUM_DRIVER": "nonexistent"}, False),
    ("the OpenGL library cannot load", True, {"SDL_OPENGL_LIBRARY": "/nonexistent/libGL.so.1"},
     False),
]
# Xlib's own report of an error ("X Error of failed request: BadValue ...",
# "Major opcode of failed request: ... (GLX)"), or of a lost connection.
XLIB_TEXT = re.compile(rb"X Error|failed request|Xlib|XIO")


class FailureTest(unittest.TestCase):
    def test_each_way_opengl_fails_shows_the_error_box_and_exits_with_1(self):
        for what, glx, env, under_wine in OPENGL_FAILURES:
            if UNDER_WINE and not under_wine:
                continue
            with self.subTest(what), XServer(glx=glx) as server, \
                    Viewer(server, extra_env=env) as viewer:
                box = viewer.wait_window(STARTUP_CAPTION)
                viewer.dismiss_box(box)
                error = viewer.wait_window("Error")
                self.assertEqual(viewer.boxes_shown(),
                                 [(0, STARTUP_CAPTION, STARTUP_TEXT),
                                  (0x10, "Error", "ChoosePixelFormat failed\n")])
                self.assertIsNone(server.window_titled(WINDOW_TITLE), "the window is never shown")
                viewer.dismiss_box(error)
                self.assertEqual(len(viewer.boxes_returned()), 2)
                self.assertEqual(viewer.wait_exit(10), 1)
                self.assertIsNone(XLIB_TEXT.search(viewer.stderr), viewer.stderr.decode())

    @unittest.skipIf(UNDER_WINE, "the message is the Linux layer's; Wine reports a missing display itself")
    def test_without_a_display_one_clear_line_and_exit_code_1(self):
        with NoServer() as nothing, Viewer(nothing, spy=False) as viewer:
            self.assertEqual(viewer.wait_exit(10), 1)
            lines = viewer.stderr.decode().strip().splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertIn("cannot open a display", lines[0])


if __name__ == "__main__":
    unittest.main()
