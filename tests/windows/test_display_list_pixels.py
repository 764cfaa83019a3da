"""The Windows build draws the same pixels through its display list as in
immediate mode: display_list_pixels.exe, run under Wine on a private Xvfb,
draws five states both ways with the program's own frame code and compares
them pixel by pixel."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import XServer, slack  # noqa: E402

WINE = os.environ["SHELL_VIEWER_WINE"]
EXE = os.environ["DISPLAY_LIST_PIXELS_EXE"]
STATES = ["at rest", "fog", "wireframe", "turned", "fog, wireframe, turned"]


class DisplayListPixelsTest(unittest.TestCase):
    def test_list_and_immediate_mode_give_the_same_pixels_in_five_states(self):
        # Output to files: the processes Wine starts for its session inherit
        # the program's standard streams and outlive it, so pipes would not close.
        with XServer(1024, 768) as server, tempfile.TemporaryFile() as out, \
                tempfile.TemporaryFile() as err:
            code = subprocess.run(["timeout", "-k", "5", str(slack(240)), WINE, EXE], env=server.env(),
                                  stdout=out, stderr=err).returncode
            out.seek(0)
            err.seek(0)
            output = out.read().decode(errors="replace").replace("\r", "")
            errors = err.read().decode(errors="replace")
        self.assertRegex(output, r"mesh list [1-9]\d*, a list")
        for state in STATES:
            with self.subTest(state=state):
                m = re.search(rf"^{re.escape(state)}: (\d+) differing pixels of (\d+)x(\d+), "
                              rf"shell (\d+) pixels", output, re.M)
                self.assertIsNotNone(m, output + errors[-2000:])
                differing, width, height, shell = (int(g) for g in m.groups())
                self.assertEqual((width, height), (512, 512))
                self.assertEqual(differing, 0)
                self.assertGreater(shell, width * height // 50)
        # How Wine ended, with what it said, should the check of the pixels pass
        # and the process still not end well.
        self.assertEqual(code, 0, f"{output}\nstandard error:\n{errors[-3000:]}")


if __name__ == "__main__":
    unittest.main()
