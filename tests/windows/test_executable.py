"""The built Windows executable: a GUI program entering at WinMain, needing
no DLL beyond the system's, carrying icon group 101 in Spanish (Spain) and an
application manifest that declares it DPI-aware per monitor."""
import os
import subprocess
import sys
import unittest

from pe_file import PeFile, application_manifest, declared_dpi_awareness

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from ico_file import dib_header, group_entries, read_icon_file  # noqa: E402

EXE = os.environ["SHELL_VIEWER_EXE"]
ICON_FILE = os.environ["SHELL_VIEWER_ICON"]
NM = os.environ["SHELL_VIEWER_NM"]
ARCH = os.environ["SHELL_VIEWER_ARCH"]

RT_ICON = 3
RT_GROUP_ICON = 14
SPANISH_SPAIN = 3082  # LANG_SPANISH, SUBLANG_SPANISH_MODERN
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
MACHINES = {"i686": (0x14C, 0x10B), "x86_64": (0x8664, 0x20B)}
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "opengl32.dll", "msvcrt.dll"}


def load_exe():
    with open(EXE, "rb") as f:
        return PeFile(f.read())


def symbol_address(name):
    out = subprocess.run([NM, EXE], check=True, stdout=subprocess.PIPE, text=True).stdout
    decorated = {name, "_" + name}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[2] in decorated | {d + "@16" for d in decorated}:
            return int(fields[0], 16)
    return None


class ExecutableTest(unittest.TestCase):
    def test_gui_program_for_its_machine(self):
        exe = load_exe()
        machine, magic = MACHINES[ARCH]
        self.assertEqual((exe.machine, exe.magic), (machine, magic))
        self.assertEqual(exe.subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI)

    def test_enters_through_the_gui_start_up_code_into_winmain(self):
        exe = load_exe()
        start = symbol_address("WinMainCRTStartup")
        self.assertIsNotNone(start, "the GUI start-up code is linked")
        self.assertEqual(exe.image_base + exe.entry_point, start)
        self.assertIsNotNone(symbol_address("WinMain"), "WinMain is the program's")

    def test_needs_only_system_dlls(self):
        dlls = {name.lower() for name in load_exe().imported_dlls()}
        self.assertLessEqual(dlls, SYSTEM_DLLS, "no runtime DLL may be needed")
        self.assertLessEqual({"user32.dll", "gdi32.dll", "opengl32.dll"}, dlls)


class IconResourceTest(unittest.TestCase):
    def setUp(self):
        self.resources = load_exe().resources()

    def test_group_101_is_the_only_icon_group_and_is_spanish(self):
        groups = [key for key in self.resources if key[0] == RT_GROUP_ICON]
        self.assertEqual(groups, [(RT_GROUP_ICON, 101, SPANISH_SPAIN)])

    def test_group_lists_the_two_32x32_images(self):
        entries = group_entries(self.resources[(RT_GROUP_ICON, 101, SPANISH_SPAIN)])
        self.assertEqual([entry[:5] for entry in entries],
                         [(32, 32, 16, 4, 744), (32, 32, 0, 8, 2216)])

    def test_images_are_spanish_and_as_the_group_says(self):
        entries = group_entries(self.resources[(RT_GROUP_ICON, 101, SPANISH_SPAIN)])
        images = {key for key in self.resources if key[0] == RT_ICON}
        self.assertEqual(images, {(RT_ICON, entry[5], SPANISH_SPAIN) for entry in entries})
        for width, height, _, bits, size, ident in entries:
            with self.subTest(image=ident):
                image = self.resources[(RT_ICON, ident, SPANISH_SPAIN)]
                self.assertEqual(len(image), size)
                # The height counts the colour bits and the mask.
                self.assertEqual(tuple(dib_header(image)), (40, width, 2 * height, 1, bits))

    def test_images_are_those_of_the_icon_file(self):
        entries = group_entries(self.resources[(RT_GROUP_ICON, 101, SPANISH_SPAIN)])
        embedded = [(entry.width, entry.height, entry.bits,
                     self.resources[(RT_ICON, entry.where, SPANISH_SPAIN)]) for entry in entries]
        in_file = [(entry.width, entry.height, entry.bits, image)
                   for entry, image in read_icon_file(ICON_FILE)]
        self.assertEqual(embedded, in_file)


class ManifestTest(unittest.TestCase):
    def test_the_one_manifest_declares_per_monitor_v2_awareness(self):
        manifest = application_manifest(load_exe())
        self.assertEqual(declared_dpi_awareness(manifest), ("per-monitor v2", "per-monitor"))


def windows_settings(*settings):
    return ('<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">'
            '<application xmlns="urn:schemas-microsoft-com:asm.v3"><windowsSettings>'
            + "".join(settings) + "</windowsSettings></application></assembly>").encode()


NAMESPACE_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
NAMESPACE_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"


def setting(name, namespace, value):
    return f'<{name} xmlns="{namespace}">{value}</{name}>'


def setting_2005(value):
    return setting("dpiAware", NAMESPACE_2005, value)


def setting_2016(value):
    return setting("dpiAwareness", NAMESPACE_2016, value)


class ManifestReadingTest(unittest.TestCase):
    """The manifest check reads what Windows reads, so that it fails on a
    manifest Windows would read otherwise."""

    def test_awareness_as_later_and_earlier_windows_read_it(self):
        cases = [
            ("both settings", [setting_2005("true/pm"), setting_2016("PerMonitorV2, PerMonitor")],
             ("per-monitor v2", "per-monitor")),
            ("case and spaces", [setting_2016(" permonitorv2 ")], ("per-monitor v2", "unaware")),
            ("first known value", [setting_2016("Shiny, System, PerMonitorV2")], ("system", "unaware")),
            ("dpiAware alone", [setting_2005("true")], ("system", "system")),
            ("the old per-monitor word", [setting_2005("Per Monitor")], ("per-monitor", "per-monitor")),
            ("nothing", [], ("unaware", "unaware")),
            ("each in the other's namespace",
             [setting("dpiAwareness", NAMESPACE_2005, "PerMonitorV2"),
              setting("dpiAware", NAMESPACE_2016, "true/pm")], ("unaware", "unaware")),
        ]
        for what, settings, awareness in cases:
            with self.subTest(what):
                self.assertEqual(declared_dpi_awareness(windows_settings(*settings)), awareness)

    def test_settings_outside_windows_settings_count_for_nothing(self):
        manifest = ('<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">'
                    f'{setting_2016("PerMonitorV2")}</assembly>').encode()
        self.assertEqual(declared_dpi_awareness(manifest), ("unaware", "unaware"))

    def test_the_manifest_is_the_only_one_and_resource_1(self):
        class Resources:
            def __init__(self, keys):
                self.keys = keys

            def resources(self):
                return {key: b"<assembly/>" for key in self.keys}

        self.assertEqual(application_manifest(Resources([(24, 1, 0), (14, 101, 3082)])),
                         b"<assembly/>")
        for keys in [[], [(24, 2, 0)], [(24, 1, 0), (24, 1, 1033)], [(24, 1, 0), (24, 3, 0)]]:
            with self.subTest(resources=keys):
                with self.assertRaises(ValueError):
                    application_manifest(Resources(keys))


if __name__ == "__main__":
    unittest.main()
