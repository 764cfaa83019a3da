"""The web build's picture against Mesa's: the same five states (rest, fog,
wireframe, turned, all together) drawn by parity_frames.cpp, built for the
web (the GL subset on WebGL, in headless Chromium on SwiftShader) and for
Linux (Mesa's llvmpipe on a private Xvfb). In filled states at most 0.1 % of
the pixels may differ by more than 2 % in any channel, in wireframe ones 1 %
(WebGL and Mesa rasterise lines each their own way)."""
import base64
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import PURPLE, Page  # noqa: E402

SIDE = 600
CHANNEL_TOLERANCE = 0.02 * 255
# state: (share of pixels allowed to differ, drawn as lines)
STATES = {
    "rest": 0.001,
    "fog": 0.001,
    "wireframe": 0.01,
    "turned": 0.001,
    "together": 0.01,
}


def read_ppm(path):
    with open(path, "rb") as file:
        data = file.read()
    header, _, rest = data.partition(b"\n255\n")
    magic, size = header.split(b"\n")
    assert magic == b"P6" and size == f"{SIDE} {SIDE}".encode(), (path, header)
    return rest


def differing_share(a, b):
    assert len(a) == len(b) == 3 * SIDE * SIDE
    differing = 0
    for i in range(0, len(a), 3):
        if (abs(a[i] - b[i]) > CHANNEL_TOLERANCE or abs(a[i + 1] - b[i + 1]) > CHANNEL_TOLERANCE
                or abs(a[i + 2] - b[i + 2]) > CHANNEL_TOLERANCE):
            differing += 1
    return differing / (SIDE * SIDE)


def background_share(rgb):
    pixels = len(rgb) // 3
    return sum(1 for i in range(0, len(rgb), 3) if tuple(rgb[i:i + 3]) == PURPLE) / pixels


class PixelParity(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.mesa = {}
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run(
                [sys.executable, os.environ["PRIVATE_XVFB"], "--screen", "1024x768x24", "--",
                 os.environ["PARITY_REFERENCE"]],
                env={**os.environ, "PARITY_FRAMES": folder}, check=True, timeout=120)
            for state in STATES:
                cls.mesa[state] = read_ppm(os.path.join(folder, f"{state}.ppm"))
        cls.web = {}
        with Page(site=os.environ["PARITY_SITE"]) as page:
            code = page.exit_code()
            assert code == 0, f"the parity frames ended with {code}"
            frames = page.js("shellViewer.frames")
        for state in STATES:
            cls.web[state] = base64.b64decode(frames[state])

    def test_each_state_is_drawn_as_mesa_draws_it(self):
        for state, allowed in STATES.items():
            with self.subTest(state=state):
                share = differing_share(self.web[state], self.mesa[state])
                print(f"{state}: {100 * share:.3f} % of pixels differ by more than 2 % "
                      f"(at most {100 * allowed:g} %)")
                self.assertLessEqual(share, allowed)

    def test_the_states_are_pictures_of_the_shell_and_differ(self):
        # The comparison above means something only for real, distinct frames.
        for state in ("rest", "wireframe", "turned"):
            with self.subTest(state=state):
                self.assertGreater(background_share(self.mesa[state]), 0.3)
                self.assertLess(background_share(self.mesa[state]), 0.97)
        for a, b in [("rest", "fog"), ("rest", "wireframe"), ("rest", "turned"),
                     ("turned", "together")]:
            with self.subTest(states=(a, b)):
                self.assertGreater(differing_share(self.mesa[a], self.mesa[b]), 0.02)


if __name__ == "__main__":
    unittest.main()
