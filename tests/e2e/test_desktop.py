"""The viewer as a desktop application: its window icon, its window class, and
an install with a menu entry and theme icons."""
import configparser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

from harness import Viewer, XServer, start_to_window

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import ico_file  # noqa: E402

ICON_FILE = os.environ.get("SHELL_VIEWER_ICON_FILE", "")
DESKTOP_ENTRY_TEMPLATE = os.environ.get("SHELL_VIEWER_DESKTOP_ENTRY", "")
BUILD_DIR = os.environ.get("SHELL_VIEWER_BUILD_DIR", "")
THEME_SIZES = [16, 24, 32, 48, 64, 128, 256]

# The class must come from the program, not from whoever runs the tests.
os.environ.pop("SDL_VIDEO_X11_WMCLASS", None)
os.environ.pop("SDL_VIDEO_WAYLAND_WMCLASS", None)


def read_desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def icon_images(path):
    """{bits per pixel: [(r, g, b, a)] top row first} of the 32x32 images of
    an .ico file."""
    images = {}
    for entry, image in ico_file.read_icon_file(path):
        header = ico_file.dib_header(image)
        # The DIB's height counts the colour bits and the mask.
        assert (header.width, header.height) == (entry.width, 2 * entry.height) == (32, 64)
        images[entry.bits] = ico_file.dib_pixels(image)
    return images


def window_property(server, window, name, format_="8s"):
    out = server.run("xprop", "-id", str(window), "-notype", "-f", name, format_, "=$0+\n",
                     name).stdout.strip()
    prefix = name + "="
    assert out.startswith(prefix), out
    return out[len(prefix):]


def png_header(path):
    """(width, height, bit depth, colour type) of a PNG, its chunks' CRCs checked."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at = 8
    header = None
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack_from(">I", data, at + 8 + length)
        assert zlib.crc32(kind + body) == crc, f"{path}: bad {kind} chunk"
        if kind == b"IHDR":
            header = struct.unpack(">IIBB", body[:10])
        at += 12 + length
    return header


class WindowTest(unittest.TestCase):
    def test_window_icon_is_the_256_colour_picture_of_the_icon_file(self):
        expected = icon_images(ICON_FILE)[8]
        with XServer() as server:
            viewer, window = start_to_window(server)
            with viewer:
                values = [int(v) for v in
                          window_property(server, window[0], "_NET_WM_ICON", "32c").split(",")]
        self.assertEqual(values[:2], [32, 32])
        argb = values[2:]
        self.assertEqual(len(argb), 32 * 32, "exactly one picture")
        for i, (value, (r, g, b, a)) in enumerate(zip(argb, expected)):
            shown = ((value >> 16) & 255, (value >> 8) & 255, value & 255, value >> 24)
            if a == 0:
                self.assertEqual(shown[3], 0, f"pixel {i % 32},{i // 32} should be transparent")
            else:
                self.assertEqual(shown, (r, g, b, 255), f"pixel {i % 32},{i // 32}")

    def test_window_class_names_the_desktop_entry_whatever_the_binary_is_called(self):
        wanted = read_desktop_entry(DESKTOP_ENTRY_TEMPLATE)["StartupWMClass"]
        with tempfile.TemporaryDirectory() as directory:
            renamed = os.path.join(directory, "renamed-viewer")
            shutil.copy2(os.environ["SHELL_VIEWER_BINARY"], renamed)
            cases = [({}, wanted), ({"SDL_VIDEO_X11_WMCLASS": "chosen-by-user"}, "chosen-by-user")]
            for environment, expected in cases:
                with self.subTest(environment=environment), XServer() as server:
                    viewer, window = start_to_window(server, binary=renamed,
                                                     extra_env=environment)
                    with viewer:
                        # Desktops match the entry's StartupWMClass against
                        # the class. SDL 2 gives the instance the same name,
                        # SDL 3 the executable's.
                        self.assertIn(window_property(server, window[0], "WM_CLASS"),
                                      [f'"{expected}", "{expected}"',
                                       f'"renamed-viewer", "{expected}"'])


VGA_COLOURS = {(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
               (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
               (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)}


class IconGeneratorTest(unittest.TestCase):
    """tools/make-icon.sh's generator still makes the committed picture."""

    def test_generator_makes_both_images_and_the_committed_outline(self):
        with tempfile.TemporaryDirectory() as out, XServer(2048, 2048) as server:
            made = server.run(os.environ["MAKE_SHELL_ICON"], out, check=False)
            self.assertEqual(made.returncode, 0, made.stderr)
            made = os.path.join(out, "shell-viewer.ico")
            self.assertEqual(os.path.getsize(made), 6 + 2 * 16 + 744 + 2216)
            images = icon_images(made)
            committed = icon_images(ICON_FILE)
            for size in THEME_SIZES:
                with open(os.path.join(out, f"shell-viewer-{size}.pam"), "rb") as pam:
                    self.assertIn(f"WIDTH {size}\nHEIGHT {size}\nDEPTH 4\n".encode(), pam.read(80))

        def opaque(picture):
            return [p[3] != 0 for p in picture]

        self.assertEqual(opaque(images[4]), opaque(images[8]))
        self.assertTrue({p[:3] for p in images[4] if p[3]} <= VGA_COLOURS)
        self.assertGreater(len({p[:3] for p in images[8] if p[3]}), 16)
        shell = sum(opaque(images[8]))
        self.assertTrue(32 * 32 // 5 < shell < 32 * 32 * 4 // 5)
        # The same outline as the committed icon (a few edge pixels may differ
        # with another Mesa); a larger change wants tools/make-icon.sh run again.
        differing = sum(a != b for a, b in zip(opaque(images[8]), opaque(committed[8])))
        self.assertLessEqual(differing, 10)


class InstallTest(unittest.TestCase):
    def install(self, prefix, destdir=None):
        env = dict(os.environ)
        env.pop("DESTDIR", None)
        if destdir:
            env["DESTDIR"] = destdir
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], env=env, check=True,
                       stdout=subprocess.DEVNULL)

    def test_install_gives_the_binary_a_valid_menu_entry_and_theme_icons(self):
        with tempfile.TemporaryDirectory() as prefix:
            self.install(prefix)
            binary = os.path.join(prefix, "bin", "shell-viewer")
            self.assertTrue(os.access(binary, os.X_OK))

            entry_path = os.path.join(prefix, "share", "applications", "shell-viewer.desktop")
            check = subprocess.run(["desktop-file-validate", entry_path], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True)
            self.assertEqual((check.returncode, check.stdout), (0, ""), "no errors, no warnings")

            entry = read_desktop_entry(entry_path)
            self.assertEqual(entry["Type"], "Application")
            self.assertEqual(entry["Exec"], binary)
            self.assertEqual(entry["Terminal"], "false")
            self.assertTrue({"Graphics", "Viewer"} <= set(entry["Categories"].split(";")))
            self.assertTrue(entry["Name"] and entry["Comment"])
            # Desktops match windows to the entry by its file name (Wayland app
            # id) or by StartupWMClass (X11): all three agree.
            self.assertEqual(entry["StartupWMClass"], "shell-viewer")

            for size in THEME_SIZES:
                with self.subTest(size=size):
                    png = os.path.join(prefix, "share", "icons", "hicolor", f"{size}x{size}",
                                       "apps", entry["Icon"] + ".png")
                    width, height, depth, colour_type = png_header(png)
                    self.assertEqual((width, height), (size, size))
                    self.assertEqual((depth, colour_type), (8, 6), "8-bit RGBA")

    def test_staged_install_starts_the_binary_from_the_final_prefix(self):
        with tempfile.TemporaryDirectory() as stage:
            self.install("/opt/shell-viewer", destdir=stage)
            root = os.path.join(stage, "opt", "shell-viewer")
            self.assertTrue(os.path.exists(os.path.join(root, "bin", "shell-viewer")))
            entry = read_desktop_entry(
                os.path.join(root, "share", "applications", "shell-viewer.desktop"))
            self.assertEqual(entry["Exec"], "/opt/shell-viewer/bin/shell-viewer")

    def test_installed_viewer_runs_with_its_icon(self):
        with tempfile.TemporaryDirectory() as prefix:
            self.install(prefix)
            with XServer() as server:
                viewer, window = start_to_window(
                    server, binary=os.path.join(prefix, "bin", "shell-viewer"))
                with viewer:
                    values = window_property(server, window[0], "_NET_WM_ICON", "32c")
                    self.assertTrue(values.startswith("32, 32,"))
                    server.key("Escape")
                    self.assertEqual(viewer.wait_exit(5), 0)


class HeadlessDemoTest(unittest.TestCase):
    """tools/run.sh's path for machines without a display: tools/demo.py,
    with the viewer and preloads that ctest names."""

    def test_demo_saves_a_screenshot_and_an_animation_of_the_spinning_shell(self):
        demo = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "demo.py")
        with tempfile.TemporaryDirectory() as out:
            screenshot = os.path.join(out, "still.png")
            animation = os.path.join(out, "spin.gif")
            env = dict(os.environ, SHELL_VIEWER_SCREENSHOT=screenshot,
                       SHELL_VIEWER_ANIMATION=animation, SHELL_VIEWER_ANIMATION_SECONDS="2")
            env.pop("DISPLAY", None)
            env.pop("WAYLAND_DISPLAY", None)
            result = subprocess.run(["timeout", "-s", "KILL", "120", sys.executable, demo,
                                     "--build", BUILD_DIR],
                                    env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn(screenshot, result.stdout)
            self.assertIn(animation, result.stdout)

            self.assertEqual(png_header(screenshot)[:2], (864, 864))
            corner = subprocess.run(["convert", screenshot, "-crop", "1x1+5+5", "-depth", "8",
                                     "txt:-"], stdout=subprocess.PIPE, text=True,
                                    check=True).stdout
            self.assertIn("(102,0,128)", corner.replace(" ", ""))

            frames = subprocess.run(["identify", "-format", "%W %H %T\n", animation],
                                    stdout=subprocess.PIPE, text=True, check=True).stdout.split("\n")
            frames = [f.split() for f in frames if f]
            self.assertGreaterEqual(len(frames), 3)
            self.assertTrue(all(f[:2] == ["360", "360"] and int(f[2]) > 0 for f in frames))
            # The shell moves: the first and the last frame differ.
            frame = os.path.join(out, "frame-%d.png")
            subprocess.run(["convert", animation, "-coalesce", frame], check=True)
            compared = subprocess.run(["compare", "-metric", "AE", frame % 0,
                                       frame % (len(frames) - 1), "null:"],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.assertEqual(compared.returncode, 1, compared.stderr)  # 1: they differ
            self.assertGreater(float(compared.stderr.split()[0]), 100)


if __name__ == "__main__":
    unittest.main()
