"""The Debian package as a user gets it: its files, control fields, documents
and lintian's verdict; then installed with apt-get into a fresh Debian root
and started there without a display.

Needs SHELL_VIEWER_PACKAGES (the folder tools/package.sh writes) and
SHELL_VIEWER_VERSION (the project's version); SHELL_VIEWER_DEB_ARCH names the
package's architecture, amd64 (the default) or arm64. Only DebianPackageTest
is for both: tools/arm64-package.sh installs the arm64 one and runs it under
emulation instead."""
import gzip
import os
import re
import shutil
import struct
import subprocess
import tarfile
import tempfile
import unittest

PACKAGES = os.environ["SHELL_VIEWER_PACKAGES"]
VERSION = os.environ["SHELL_VIEWER_VERSION"]
TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FRESH_ROOT = os.path.join(TOP, "tools", "fresh-root.sh")
ARCH = os.environ.get("SHELL_VIEWER_DEB_ARCH", "amd64")
DEB = os.path.join(PACKAGES, f"shell-viewer_{VERSION}_{ARCH}.deb")
# The machine as file(1) names it.
MACHINES = {"amd64": "x86-64", "arm64": "ARM aarch64"}

THEME_SIZES = (16, 24, 32, 48, 64, 128, 256)
FILES = {
    "usr/bin/shell-viewer": 0o755,
    "usr/share/applications/shell-viewer.desktop": 0o644,
    "usr/share/doc/shell-viewer/changelog.gz": 0o644,
    "usr/share/doc/shell-viewer/copyright": 0o644,
    "usr/share/man/man1/shell-viewer.1.gz": 0o644,
    "usr/share/metainfo/org.example.shell_viewer.metainfo.xml": 0o644,
    **{f"usr/share/icons/hicolor/{s}x{s}/apps/shell-viewer.png": 0o644 for s in THEME_SIZES},
}
RECOMMENDS = {"xfonts-base", "zenity", "libgl1-mesa-dri"}
NO_DISPLAY = "shell-viewer: cannot open a display: "


def run(*command, **options):
    return subprocess.run(list(command), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, **options)


def control_fields():
    fields = {}
    name = None
    for line in run("dpkg-deb", "-f", DEB, check=True).stdout.splitlines():
        if line.startswith(" "):
            fields[name] += "\n" + line
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def package_names(relation_field):
    """The package names of a Depends-style field, alternatives included."""
    return {re.match(r"\s*([a-z0-9.+-]+)", alternative).group(1)
            for relation in relation_field.split(",") for alternative in relation.split("|")}


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tree = tempfile.mkdtemp(prefix="deb-contents-")
        subprocess.run(["dpkg-deb", "-x", DEB, cls.tree], check=True)
        with subprocess.Popen(["dpkg-deb", "--fsys-tarfile", DEB], stdout=subprocess.PIPE) as tar:
            with tarfile.open(fileobj=tar.stdout, mode="r|") as archive:
                cls.members = [m for m in archive]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tree)

    def path(self, relative):
        return os.path.join(self.tree, relative)

    def test_files_owners_and_permissions(self):
        files = {m.name.removeprefix("./"): m for m in self.members if not m.isdir()}
        self.assertEqual(set(files), set(FILES))
        for name, member in files.items():
            with self.subTest(name=name):
                self.assertTrue(member.isfile())
                self.assertEqual(member.mode, FILES[name])
                self.assertEqual((member.uid, member.gid), (0, 0))
        for member in self.members:
            if member.isdir():
                with self.subTest(directory=member.name):
                    self.assertEqual((member.mode, member.uid, member.gid), (0o755, 0, 0))

    def test_binary_is_stripped_and_hardened(self):
        binary = self.path("usr/bin/shell-viewer")
        self.assertRegex(run("file", "-b", binary).stdout,
                         rf"^ELF 64-bit LSB pie executable, {MACHINES[ARCH]}, .*, stripped$")
        sections = run("readelf", "-SW", binary, check=True).stdout
        for section in (".symtab", ".debug_info", ".comment"):
            self.assertNotIn(f" {section} ", sections)
        dynamic = run("readelf", "-dW", binary, check=True).stdout
        self.assertRegex(dynamic, r"\(FLAGS\)\s+BIND_NOW", "full RELRO")
        self.assertIn("GNU_RELRO", run("readelf", "-lW", binary, check=True).stdout)
        symbols = run("readelf", "--dyn-syms", "-W", binary, check=True).stdout
        self.assertRegex(symbols, r"__\w+_chk@", "fortified string functions")

    def test_control_fields(self):
        fields = control_fields()
        self.assertEqual(os.path.basename(DEB),
                         f"{fields['Package']}_{fields['Version']}_{fields['Architecture']}.deb")
        self.assertEqual((fields["Package"], fields["Version"], fields["Architecture"]),
                         ("shell-viewer", VERSION, ARCH))
        self.assertEqual((fields["Section"], fields["Priority"]), ("graphics", "optional"))
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")
        summary, *long_description = fields["Description"].split("\n")
        self.assertTrue(summary and not summary.lower().startswith("shell-viewer"))
        self.assertGreaterEqual(len(long_description), 3)
        for line in long_description:
            self.assertTrue(line.startswith(" ") and len(line) <= 80, line)

        # What the binary links, found by dpkg-shlibdeps, and what SDL opens
        # itself: OpenGL through GLX and EGL.
        depends = package_names(fields["Depends"])
        self.assertTrue({"libc6", "libstdc++6", "libsdl2-2.0-0", "libopengl0", "libgl1",
                         "libegl1"} <= depends, depends)
        self.assertRegex(fields["Depends"], r"libc6 \(>= [0-9.]+\)")
        self.assertEqual(package_names(fields["Recommends"]), RECOMMENDS)
        self.assertGreater(int(fields["Installed-Size"]), 1000)

    def test_lintian_finds_no_errors_or_warnings(self):
        result = run("lintian", "--info", "--display-experimental", "--pedantic", DEB)
        print(f"\nlintian on {os.path.basename(DEB)}:\n{result.stdout or '(nothing)'}")
        self.assertNotIn("\nE: ", "\n" + result.stdout, "lintian reports errors")
        self.assertNotIn("\nW: ", "\n" + result.stdout, "lintian reports warnings")
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_desktop_entry_starts_the_installed_binary(self):
        entry = self.path("usr/share/applications/shell-viewer.desktop")
        check = run("desktop-file-validate", entry)
        self.assertEqual((check.returncode, check.stdout), (0, ""))
        with open(entry) as f:
            lines = f.read().splitlines()
        self.assertIn("Exec=/usr/bin/shell-viewer", lines)
        self.assertIn("Icon=shell-viewer", lines)

    def test_software_centres_can_list_it(self):
        metainfo = self.path("usr/share/metainfo/org.example.shell_viewer.metainfo.xml")
        check = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
        print(f"\nappstreamcli on {os.path.basename(metainfo)}:\n{check.stdout}")
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertNotRegex(check.stdout, r"(?m)^[EW]: ", "errors or warnings")
        with open(metainfo) as f:
            text = f.read()
        # The entry it launches is the one the package installs, and the
        # release is this version.
        self.assertIn('<launchable type="desktop-id">shell-viewer.desktop</launchable>', text)
        self.assertTrue(os.path.isfile(self.path("usr/share/applications/shell-viewer.desktop")))
        self.assertRegex(text, rf'<release version="{re.escape(VERSION)}" date="\d{{4}}-\d\d-\d\d"/>')

    def assert_gzipped_reproducibly(self, path):
        """gzip -9n: no file name and no time stamp in the header."""
        with open(path, "rb") as f:
            magic, method, flags, mtime = struct.unpack("<HBBI", f.read(8))
        self.assertEqual((magic, method), (0x8B1F, 8))
        self.assertEqual(flags & 0x08, 0, "no original file name")
        self.assertEqual(mtime, 0, "no time stamp")

    def test_manual_page_renders_with_every_section(self):
        page = self.path("usr/share/man/man1/shell-viewer.1.gz")
        self.assert_gzipped_reproducibly(page)
        result = run("man", "--warnings", "-l", page,
                     env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        text = result.stdout
        self.assertRegex(text, r"^SHELL-VIEWER\(1\)")
        self.assertIn(f"shell-viewer {VERSION}", text)
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "CONTROLS", "EXIT STATUS",
                        "ENVIRONMENT", "SEE ALSO"):
            self.assertRegex(text, rf"\n{heading}\n", heading)
        for word in ("SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "Esc", NO_DISPLAY.strip()):
            self.assertIn(word, text)

    def test_changelog_is_of_this_version_and_maintainer(self):
        changelog = self.path("usr/share/doc/shell-viewer/changelog.gz")
        self.assert_gzipped_reproducibly(changelog)
        with gzip.open(changelog, "rt") as f, tempfile.NamedTemporaryFile("w") as plain:
            plain.write(f.read())
            plain.flush()
            parsed = run("dpkg-parsechangelog", "-l", plain.name, check=True).stdout
        self.assertRegex(parsed, rf"(?m)^Version: {re.escape(VERSION)}$")
        self.assertRegex(parsed, r"(?m)^Source: shell-viewer$")
        self.assertIn(f"\nMaintainer: {control_fields()['Maintainer']}\n", parsed)

    def test_copyright_is_machine_readable(self):
        with open(self.path("usr/share/doc/shell-viewer/copyright")) as f:
            paragraphs = f.read().split("\n\n")
        self.assertTrue(paragraphs[0].startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        files = [p for p in paragraphs if p.startswith("Files: *\n")]
        self.assertEqual(len(files), 1)
        self.assertRegex(files[0], r"\nCopyright: \d{4} \S")
        self.assertRegex(files[0], r"\nLicense: \S+\n \S")


# Every Debian the README names: 12, 13, and testing, where SDL 3's
# sdl2-compat provides libsdl2-2.0-0.
DEBIANS = ("bookworm", "trixie", "forky")


@unittest.skipUnless(os.geteuid() == 0, "needs root: tools/fresh-root.sh mounts and chroots")
class FreshInstallTest(unittest.TestCase):
    """apt-get install ./shell-viewer_….deb on a fresh Debian 12, 13 and testing."""

    def test_apt_installs_it_with_what_it_needs_and_it_runs(self):
        # Outside the work tree: a root holds mounts while it runs, which
        # nothing that cleans a build folder should ever reach into.
        roots = "/var/tmp/shell-viewer-package-roots"
        os.makedirs(roots, exist_ok=True)
        for old in os.listdir(roots):
            if not os.path.exists(f"/proc/{old.removeprefix('root-')}"):
                subprocess.run([FRESH_ROOT, "remove", os.path.join(roots, old)], check=True)
        root = os.path.join(roots, f"root-{os.getpid()}")
        for suite in DEBIANS:
            with self.subTest(debian=suite):
                subprocess.run([FRESH_ROOT, "create", root, suite], check=True,
                               stdout=subprocess.DEVNULL)
                try:
                    self.check_install(root)
                finally:
                    subprocess.run([FRESH_ROOT, "remove", root], check=True)

    def in_root(self, root, *command):
        return run(FRESH_ROOT, "run", root, *command)

    def check_install(self, root):
        # Not in /tmp: each run mounts an empty one.
        shutil.copy(DEB, os.path.join(root, "root"))
        self.assertFalse(os.path.lexists(os.path.join(root, "usr/bin/shell-viewer")))
        install = self.in_root(root, "sh", "-c",
                               "apt-get update -qq && DEBIAN_FRONTEND=noninteractive "
                               f"apt-get install -y -q /root/{os.path.basename(DEB)}")
        self.assertEqual(install.returncode, 0, install.stdout[-3000:] + install.stderr[-3000:])

        status = self.in_root(root, "dpkg-query", "-W", "-f", "${Package} ${Status}\\n",
                              "shell-viewer", *sorted(RECOMMENDS))
        self.assertEqual(status.returncode, 0, status.stderr)
        for line in status.stdout.splitlines():
            self.assertTrue(line.endswith(" install ok installed"), line)
        self.assertEqual(len(status.stdout.splitlines()), 1 + len(RECOMMENDS))

        # No display in there: the one line that says so, and status 1.
        started = self.in_root(root, "shell-viewer")
        self.assertEqual(started.returncode, 1, started.stdout + started.stderr)
        self.assertEqual(started.stdout, "")
        lines = started.stderr.splitlines()
        self.assertEqual(len(lines), 1, started.stderr)
        self.assertTrue(lines[0].startswith(NO_DISPLAY), lines[0])

        for name in FILES:
            self.assertTrue(os.path.isfile(os.path.join(root, name)), name)

        purge = self.in_root(root, "apt-get", "purge", "-y", "-q", "shell-viewer")
        self.assertEqual(purge.returncode, 0, purge.stderr)
        for name in FILES:
            self.assertFalse(os.path.lexists(os.path.join(root, name)), name)


if __name__ == "__main__":
    unittest.main()
