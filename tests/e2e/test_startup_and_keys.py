"""Start-up, window geometry, background, key commands and the ways out."""
import os
import signal
import time
import unittest

from harness import (DULL_RED, PURPLE, STARTUP_CAPTION, STARTUP_TEXT, UNDER_WINE, WINDOW_TITLE,
                     Viewer, XServer, background, start_to_window, wait_for)


class StartupTest(unittest.TestCase):
    def test_box_comes_first_and_return_dismisses_it(self):
        with XServer() as server, Viewer(server) as viewer:
            box = server.wait_window(STARTUP_CAPTION)
            self.assertIsNone(server.window_titled(WINDOW_TITLE),
                              "the viewer window must not exist while the box is up")
            self.assertEqual(viewer.boxes_shown(), [(0, STARTUP_CAPTION, STARTUP_TEXT)])
            time.sleep(0.5)  # the box waits for the user, however long
            self.assertIsNone(server.window_titled(WINDOW_TITLE))

            server.dismiss_box(box[0])
            window = server.wait_window(WINDOW_TITLE)
            self.assertEqual(window[2:], (50, 50, 864, 864))
            server.wait_no_window(STARTUP_CAPTION)

    def test_escape_also_dismisses_the_box(self):
        with XServer() as server, Viewer(server) as viewer:
            box = server.wait_window(STARTUP_CAPTION)
            server.dismiss_box(box[0], key="Escape")
            server.wait_window(WINDOW_TITLE)
            self.assertIsNone(viewer.process.poll())

    def test_window_is_four_fifths_of_the_screen_height(self):
        for width, height, side in [(1920, 1080, 864), (1024, 768, 614), (1280, 1024, 819)]:
            with self.subTest(screen=(width, height)):
                with XServer(width, height) as server:
                    viewer, window = start_to_window(server)
                    with viewer:
                        self.assertEqual(window[2:], (50, 50, side, side))


class KeyTest(unittest.TestCase):
    def test_keys_toggle_fog_background_and_escape_exits_cleanly(self):
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                self.assertEqual(background(server, window), PURPLE)

                server.key("f")
                wait_for(lambda: background(server, window) == DULL_RED, what="fog on")
                server.key("f")
                wait_for(lambda: background(server, window) == PURPLE, what="fog off")

                # Upper case is no command: had "F" toggled, the "f" after it
                # would toggle back and leave the purple.
                server.key("shift+f", "f")
                wait_for(lambda: background(server, window) == DULL_RED, what="only f toggles")
                server.key("Caps_Lock", "f", "Caps_Lock", "f")
                wait_for(lambda: background(server, window) == PURPLE,
                         what="caps-lock F ignored")

                server.key("Escape")
                self.assertEqual(viewer.wait_exit(5), 0)
                self.assertIsNone(server.window_titled(WINDOW_TITLE))

    def test_keys_with_alt_are_no_commands_and_ctrl_bracket_is_escape(self):
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                # Keys with Alt type system characters, not WM_CHAR: had
                # Alt+f toggled, the f after it would toggle back.
                server.key("alt+f", "f")
                wait_for(lambda: background(server, window) == DULL_RED, what="only f toggles")
                server.key("alt+Escape", "f")
                wait_for(lambda: background(server, window) == PURPLE, what="Alt+Esc ignored")
                self.assertIsNone(viewer.process.poll(), "Alt+Esc must not close the viewer")

                # Ctrl+[ types the Esc character.
                server.key("ctrl+bracketleft")
                self.assertEqual(viewer.wait_exit(5), 0)

    def test_alt_f4_closes_like_the_frame(self):
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                server.key("F4", "f")
                wait_for(lambda: background(server, window) == DULL_RED, what="F4 alone ignored")
                self.assertIsNone(viewer.process.poll(), "F4 without Alt must not close the viewer")
                server.key("alt+F4")
                self.assertEqual(viewer.wait_exit(5), 0)

    def test_close_request_from_the_window_manager_exits_cleanly(self):
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                server.close_request(window[0])
                self.assertEqual(viewer.wait_exit(5), 0)

    @unittest.skipIf(UNDER_WINE, "a signal is no window message on Windows: Wine just ends the process")
    def test_terminate_signal_closes_like_the_frame(self):
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                os.kill(viewer.viewer_pid(), signal.SIGTERM)
                self.assertEqual(viewer.wait_exit(5), 0)


class FailureTest(unittest.TestCase):
    def test_without_glx_the_error_box_shows_and_the_exit_code_is_1(self):
        with XServer(glx=False) as server, Viewer(server) as viewer:
            box = server.wait_window(STARTUP_CAPTION)
            server.dismiss_box(box[0])
            error = server.wait_window("Error")
            self.assertEqual(viewer.boxes_shown()[1:], [(0x10, "Error", "ChoosePixelFormat failed\n")])
            self.assertIsNone(server.window_titled(WINDOW_TITLE), "the window is never shown")
            server.dismiss_box(error[0])
            self.assertEqual(viewer.wait_exit(10), 1)

    @unittest.skipIf(UNDER_WINE, "the message is the Linux layer's; Wine reports a missing display itself")
    def test_without_a_display_one_clear_line_and_exit_code_1(self):
        with XServer() as server:
            display = server.display
        # That server is gone now: nothing answers on its display.
        env_server = XServer()
        env_server.display = display
        with Viewer(env_server, spy=False) as viewer:
            self.assertEqual(viewer.wait_exit(10), 1)
            lines = viewer.stderr.decode().strip().splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertIn("cannot open a display", lines[0])


if __name__ == "__main__":
    unittest.main()
