"""The arm64 package's program carries the mesh of the amd64 build, byte for
byte: the cross build runs the generator on the build machine, and the arrays
the arm64 compiler made of its source are the amd64 ones.

Needs SHELL_VIEWER_PACKAGES and SHELL_VIEWER_VERSION as test_debian_package.py
does, and SHELL_VIEWER_AMD64_PROGRAM: the amd64 package's program before it
was stripped, with its symbols."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from elf_file import elf_bytes, symbols  # noqa: E402

PACKAGES = os.environ["SHELL_VIEWER_PACKAGES"]
VERSION = os.environ["SHELL_VIEWER_VERSION"]
AMD64_PROGRAM = os.environ["SHELL_VIEWER_AMD64_PROGRAM"]
DEB = os.path.join(PACKAGES, f"shell-viewer_{VERSION}_arm64.deb")
EM_AARCH64 = 183


class Arm64MeshDataTest(unittest.TestCase):
    def test_packaged_program_carries_the_amd64_arrays(self):
        tree = tempfile.mkdtemp(prefix="deb-arm64-")
        try:
            subprocess.run(["dpkg-deb", "-x", DEB, tree], check=True)
            with open(os.path.join(tree, "usr/bin/shell-viewer"), "rb") as f:
                arm64 = f.read()
        finally:
            shutil.rmtree(tree)
        self.assertEqual(int.from_bytes(arm64[18:20], "little"), EM_AARCH64)
        # Stripped, it has no symbols: each array is looked for whole.
        amd64 = symbols("nm", AMD64_PROGRAM, "-S", "--defined-only")
        for name, size in [("meshVertices", 90744 * 12), ("meshNormals", 15125 * 12),
                           ("meshTriangles", 30248 * 36)]:
            with self.subTest(array=name):
                address, found_size = (int(field, 16) for field in amd64[name][:2])
                self.assertEqual(found_size, size)
                self.assertIn(elf_bytes(AMD64_PROGRAM, address, size), arm64,
                              f"{name}: the amd64 bytes are not in the arm64 program")


if __name__ == "__main__":
    unittest.main()
