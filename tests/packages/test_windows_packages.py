"""The Windows packages: both zips and both setup programs inspected; a
setup program run as a user would, silently under Wine in a fresh prefix on a
private X server: it installs, the program and its Start-menu shortcut start
it, and the silent uninstaller takes everything away again.

Needs SHELL_VIEWER_PACKAGES (the folder tools/package.sh writes) and
SHELL_VIEWER_VERSION (the project's version). SHELL_VIEWER_SETUP_ARCH says
which setup program runs: win64 (the default, with wine64) or win32 (with
32-bit Wine, in a 32-bit prefix: tools/package.sh runs it in the root of
tools/wine32-root.sh)."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

PACKAGES = os.environ["SHELL_VIEWER_PACKAGES"]
VERSION = os.environ["SHELL_VIEWER_VERSION"]
TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SETUP_ARCH = os.environ.get("SHELL_VIEWER_SETUP_ARCH", "win64")
WINE = {"win64": "/usr/lib/wine/wine64", "win32": "/usr/lib/wine/wine"}[SETUP_ARCH]
WINESERVER = "/usr/lib/wine/wineserver"

# Each setup program's own Program Files on a prefix of its size.
INSTALLED_PROGRAM = r"C:\Program Files\shell-viewer\shell-viewer.exe"
# The journeys' harness drives the installed program under Wine.
os.environ.update({
    "SHELL_VIEWER_WINE": WINE,
    "SHELL_VIEWER_WINESERVER": WINESERVER,
    "SHELL_VIEWER_COMMAND": f"'{WINE}' '{INSTALLED_PROGRAM}'",
})
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))
sys.path.insert(0, os.path.join(TOP, "tests", "windows"))
from harness import (STARTUP_CAPTION, STARTUP_TEXT, WINDOW_TITLE, XServer,  # noqa: E402
                     slack, start_to_window, wait_for)
from pe_file import PeFile, application_manifest, declared_dpi_awareness  # noqa: E402

# A fresh prefix of this test's own, and whatever Wine would hand to the
# desktop (menu entries, icons for the shortcut) kept beside it.
SCRATCH = os.path.join(TOP, "build", f"windows-packages-check-{SETUP_ARCH}")
DRIVE_C = os.path.join(SCRATCH, "prefix", "drive_c")
INSTALL_DIR = os.path.join(DRIVE_C, "Program Files", "shell-viewer")
SHORTCUT = os.path.join(DRIVE_C, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs",
                        "Shell Viewer.lnk")
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\shell-viewer"
WOW64_UNINSTALL_KEY = r"HKLM\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\shell-viewer"

I386, AMD64 = 0x14C, 0x8664
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
# (package name part, machine of the program, machine of its setup program)
BUILDS = [("win64", AMD64, AMD64), ("win32", I386, I386)]


def package(name):
    return os.path.join(PACKAGES, name)


def zipped_program(arch):
    with zipfile.ZipFile(package(f"shell-viewer-{VERSION}-{arch}.zip")) as archive:
        return archive.read(f"shell-viewer-{VERSION}-{arch}/shell-viewer.exe")


def coff_symbol_count(pe):
    """The COFF header's number of symbols: 0 once stripped (a string table
    may stay, for section names longer than eight characters)."""
    pe_offset = struct.unpack_from("<I", pe.data, 0x3C)[0]
    return struct.unpack_from("<I", pe.data, pe_offset + 4 + 12)[0]


def wine(*arguments, timeout=slack(120), env=None):
    """Runs a Windows program to its end. Its output goes through files: Wine's
    own processes, which stay for the session, would hold a pipe open."""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        result = subprocess.run(["timeout", "-k", "5", str(timeout), WINE, *arguments],
                                env=env, stdout=out, stderr=err)
        out.seek(0)
        err.seek(0)
        result.stdout, result.stderr = out.read(), err.read()
    return result


def registry_values(server, key):
    """{name: (type, data)} of a registry key, or None if there is none."""
    result = wine("reg", "query", key, env=server.env())
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.splitlines():
        parts = line.strip().split("    ")
        if len(parts) == 3:
            values[parts[0]] = (parts[1], parts[2])
    return values


class PackageContentsTest(unittest.TestCase):
    def test_zips_hold_the_stripped_program_and_the_readme(self):
        with open(os.path.join(TOP, "README.md"), "rb") as f:
            readme = f.read()
        for arch, machine, _ in BUILDS:
            with self.subTest(arch=arch):
                folder = f"shell-viewer-{VERSION}-{arch}/"
                with zipfile.ZipFile(package(f"shell-viewer-{VERSION}-{arch}.zip")) as archive:
                    self.assertEqual(sorted(archive.namelist()),
                                     [folder + "README.md", folder + "shell-viewer.exe"])
                    self.assertEqual(archive.read(folder + "README.md"), readme)
                    self.assertIsNone(archive.testzip())
                pe = PeFile(zipped_program(arch))
                self.assertEqual((pe.machine, pe.subsystem), (machine, IMAGE_SUBSYSTEM_WINDOWS_GUI))
                self.assertEqual(coff_symbol_count(pe), 0, "symbols stripped")
                self.assertNotIn(".debug_info", [s[0] for s in pe.sections])
                self.assertEqual(declared_dpi_awareness(application_manifest(pe)),
                                 ("per-monitor v2", "per-monitor"), "the manifest, after stripping")

    def test_setup_programs_carry_the_zipped_program_and_their_uninstaller(self):
        for arch, _, setup_machine in BUILDS:
            with self.subTest(arch=arch):
                setup = package(f"shell-viewer-{VERSION}-{arch}-setup.exe")
                with open(setup, "rb") as f:
                    pe = PeFile(f.read())
                self.assertEqual((pe.machine, pe.subsystem),
                                 (setup_machine, IMAGE_SUBSYSTEM_WINDOWS_GUI))
                with tempfile.TemporaryDirectory() as unpacked:
                    listing = subprocess.run(["7zz", "x", "-y", f"-o{unpacked}", setup],
                                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                             text=True)
                    self.assertEqual(listing.returncode, 0, listing.stdout)
                    self.assertIn("SubType = NSIS-3 Unicode", listing.stdout)
                    files = set(os.listdir(unpacked)) - {"$PLUGINSDIR"}
                    self.assertEqual(files, {"shell-viewer.exe", "uninstall.exe"})
                    with open(os.path.join(unpacked, "shell-viewer.exe"), "rb") as f:
                        self.assertEqual(f.read(), zipped_program(arch))


class SilentSetupUnderWineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.environ.update({
            "WINEPREFIX": os.path.join(SCRATCH, "prefix"),
            "WINEARCH": SETUP_ARCH,
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "XDG_DATA_HOME": os.path.join(SCRATCH, "data"),
            "XDG_CONFIG_HOME": os.path.join(SCRATCH, "config"),
        })
        os.makedirs(SCRATCH, exist_ok=True)
        # Wine's start-up chatter is shown only if the prefix cannot be made.
        created = subprocess.run([os.path.join(TOP, "tests", "windows", "wine_prefix.sh"), "create"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if created.returncode != 0:
            raise RuntimeError(f"no Wine prefix:\n{created.stderr}")
        for left_over in ("data", "config"):
            shutil.rmtree(os.path.join(SCRATCH, left_over), ignore_errors=True)

    @classmethod
    def tearDownClass(cls):
        subprocess.run([os.path.join(TOP, "tests", "windows", "wine_prefix.sh"), "stop"])
        shutil.rmtree(SCRATCH)

    def test_installs_starts_and_uninstalls_silently(self):
        with XServer() as server:
            server.not_shared()  # the uninstall below needs the session ended
            self.install(server)
            self.start_installed_program(server)
            self.start_from_the_shortcut(server)
        self.uninstall()

    def install(self, server):
        setup = package(f"shell-viewer-{VERSION}-{SETUP_ARCH}-setup.exe")
        result = wine(setup, "/S", env=server.env())
        self.assertEqual(result.returncode, 0, result.stderr)

        self.assertEqual(sorted(os.listdir(INSTALL_DIR)), ["shell-viewer.exe", "uninstall.exe"])
        with open(os.path.join(INSTALL_DIR, "shell-viewer.exe"), "rb") as f:
            self.assertEqual(f.read(), zipped_program(SETUP_ARCH))

        values = registry_values(server, UNINSTALL_KEY)
        self.assertIsNotNone(values, "no uninstall entry")
        uninstaller = r'"C:\Program Files\shell-viewer\uninstall.exe"'
        for name, data in [("DisplayName", "Shell Viewer"),
                           ("DisplayVersion", VERSION),
                           ("Publisher", "Quillfen"),
                           ("DisplayIcon", f'"{INSTALLED_PROGRAM}",0'),
                           ("UninstallString", uninstaller),
                           ("QuietUninstallString", uninstaller + " /S")]:
            with self.subTest(value=name):
                self.assertEqual(values.get(name), ("REG_SZ", data))
        # Written in the registry's own view of the prefix's size: on a 32-bit
        # prefix no WOW64 node exists at all.
        self.assertIsNone(registry_values(server, WOW64_UNINSTALL_KEY))

        with open(SHORTCUT, "rb") as f:
            link = f.read()
        self.assertEqual(link[:4], b"\x4c\x00\x00\x00", "a shell link")
        self.assertTrue(INSTALLED_PROGRAM.encode() in link
                        or INSTALLED_PROGRAM.encode("utf-16-le") in link, "points at the program")

    def start_installed_program(self, server):
        viewer, _ = start_to_window(server)
        with viewer:
            self.assertEqual(viewer.boxes_shown(), [(0, STARTUP_CAPTION, STARTUP_TEXT)])
            server.key("Escape")
            self.assertEqual(viewer.wait_exit(10), 0)

    def start_from_the_shortcut(self, server):
        """As the Start menu does: the shell opens the link, and the program
        it starts is no child of ours. Its window coming up after the box
        tells that the box call returned."""
        started = subprocess.Popen(["timeout", "-k", "5", str(slack(60)), WINE, "start", "/unix", SHORTCUT],
                                   env=server.env(), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            box = server.wait_window(STARTUP_CAPTION, timeout=30)
            # Wine can drop a key typed the moment the box gets the focus, and
            # hands keys to its active window alone: the box is activated as
            # a window manager would.
            for _ in range(3):
                server.take_focus(box[0])
                server.run("xdotool", "windowfocus", "--sync", str(box[0]), check=False)
                server.run("xdotool", "key", "--window", str(box[0]), "Return", check=False)
                try:
                    window = server.wait_window(WINDOW_TITLE, timeout=5)
                    break
                except AssertionError:
                    pass
            else:
                window = server.wait_window(WINDOW_TITLE, timeout=10)
            # The same holds for the first key into the window the focus has
            # just moved to: Esc again while the window is still up.
            for _ in range(3):
                if server.window_title(window[0]) != WINDOW_TITLE:
                    break
                server.run("xdotool", "windowfocus", "--sync", str(window[0]), check=False)
                server.key("Escape")
                try:
                    server.wait_no_window(WINDOW_TITLE, timeout=5)
                    break
                except AssertionError:
                    pass
            server.wait_no_window(WINDOW_TITLE)
        finally:
            started.wait(slack(60))

    def uninstall(self):
        """The uninstaller runs a copy of itself and returns at once; with no
        program of the prefix left running, wineserver ends when that copy is
        done, which `wineserver -w` waits for."""
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        result = wine(os.path.join(INSTALL_DIR, "uninstall.exe"), "/S", env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        subprocess.run(["timeout", "-k", "5", str(slack(60)), WINESERVER, "-w"], env=env, check=True)

        self.assertFalse(os.path.exists(INSTALL_DIR), os.listdir(INSTALL_DIR)
                         if os.path.exists(INSTALL_DIR) else "")
        self.assertFalse(os.path.exists(SHORTCUT))
        query = wine("reg", "query", UNINSTALL_KEY, env=env)
        self.assertEqual(query.returncode, 1, "the uninstall entry is gone")


if __name__ == "__main__":
    unittest.main()
