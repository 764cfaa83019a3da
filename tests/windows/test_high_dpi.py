"""The program under Wine at 192 dots per inch (200 %), as at 96: on a
1920x1080 screen its window is 864x864 real pixels, four fifths of the
screen's height as the program reads it (1080, not 540), and its first frame
is drawn. The start-up box, which Wine scales, grows: proof that the
setting is in force. And Wine reads the DPI awareness from the program's own
manifest.

Runs in a prefix of its own (WINEPREFIX), whose screen DPI it sets itself;
SHELL_VIEWER_EXE is the program, SHELL_VIEWER_WINE its Wine loader."""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import (PURPLE, STARTUP_CAPTION, Viewer, XServer, background,  # noqa: E402
                     slack, start_to_window)

WINE = os.environ["SHELL_VIEWER_WINE"]
EXE = os.environ["SHELL_VIEWER_EXE"]

SM_CYSCREEN = 1
# Wine's relay trace of the program's GetSystemMetrics calls (the prefix
# relays them, tests/windows/wine_prefix.sh): the argument, then the value.
RELAYED_METRIC = re.compile(rb"^([0-9a-f]+):Call user32\.GetSystemMetrics\(([0-9a-f]+)\).*\n"
                            rb"\1:Ret  user32\.GetSystemMetrics\(\) retval=([0-9a-f]+)", re.M)
# Wine's trace of activation contexts: which module's manifest a thread
# reads, and the settings it finds there.
MANIFEST_READ = re.compile(rb'^([0-9a-f]+):trace:actctx:get_manifest_in_module looking for res #0001 '
                           rb'in module [0-9a-f]+ L"(.*)"$', re.M)
SETTING_READ = re.compile(rb'^([0-9a-f]+):trace:actctx:parse_settings_elem got L"(\w+)" L"(.*)"$', re.M)


def set_screen_dpi(server, dpi):
    """The screen's dots per inch for the programs started after, as the
    display settings write them."""
    server.not_shared()
    subprocess.run(["timeout", "-k", "5", str(slack(60)), WINE, "reg", "add", r"HKCU\Control Panel\Desktop",
                    "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                   env=server.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)


def screen_heights_read(viewer):
    """What each of the program's GetSystemMetrics(SM_CYSCREEN) calls returned."""
    return [int(value, 16) for _, metric, value in RELAYED_METRIC.findall(viewer.stderr_so_far())
            if int(metric, 16) == SM_CYSCREEN]


class HighDpiTest(unittest.TestCase):
    def start_at(self, dpi):
        """(box, window, screen heights the program read) of the viewer
        started at that DPI on a 1920x1080 screen, once its first frame is
        drawn; checks that frame's background."""
        boxes = []

        def dismiss(viewer, box):
            boxes.append(box)
            viewer.dismiss_box(box)

        with XServer(1920, 1080) as server:
            set_screen_dpi(server, dpi)
            viewer, window = start_to_window(server, dismiss=dismiss)
            with viewer:
                self.assertEqual(background(server, window), PURPLE, "the first frame")
                return boxes[0], window, screen_heights_read(viewer)

    def test_window_is_four_fifths_of_the_height_in_real_pixels_at_200_percent(self):
        box_at_96, window, heights = self.start_at(96)
        self.assertEqual(window[2:], (50, 50, 864, 864))
        self.assertEqual(set(heights), {1080})

        box, window, heights = self.start_at(192)
        self.assertEqual(window[2:], (50, 50, 864, 864))
        self.assertEqual(set(heights), {1080}, "the screen's height in real pixels")
        # Wine lays its box out in points: at twice the DPI, about twice as big.
        self.assertGreater(box[4], 1.5 * box_at_96[4], "the box's width: 192 DPI is in force")
        self.assertGreater(box[5], 1.3 * box_at_96[5], "the box's height")

    def test_wine_takes_the_awareness_from_the_programs_manifest(self):
        """Wine's loader reads the program's manifest, resource 1, and finds
        both settings: a manifest it could not parse would stop the program."""
        with XServer(1920, 1080) as server, \
                Viewer(server, spy=False, extra_env={"WINEDEBUG": "-all,+actctx"}) as viewer:
            viewer.wait_window(STARTUP_CAPTION)
            trace = viewer.stderr_so_far()
        program = os.path.basename(EXE).encode()
        threads = [thread for thread, module in MANIFEST_READ.findall(trace)
                   if module.rsplit(b"\\", 1)[-1] == program]
        self.assertEqual(len(threads), 1, f"the program's manifest read once: {threads}")
        settings = {name.decode(): value.decode() for thread, name, value in SETTING_READ.findall(trace)
                    if thread == threads[0]}
        self.assertEqual(settings, {"dpiAware": "true/pm", "dpiAwareness": "PerMonitorV2, PerMonitor"})


if __name__ == "__main__":
    unittest.main()
