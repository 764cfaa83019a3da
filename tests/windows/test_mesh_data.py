"""The Windows executable carries the mesh of the Linux build, byte for byte:
the generator ran on the build machine in both builds, and the arrays that
ended up in the two programs are the same bytes."""
import os
import sys
import unittest

from pe_file import PeFile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from elf_file import elf_bytes, symbols  # noqa: E402

EXE = os.environ["SHELL_VIEWER_EXE"]
NM = os.environ["SHELL_VIEWER_NM"]
MESH_SOURCE = os.environ["SHELL_VIEWER_MESH_SOURCE"]
LINUX_VIEWER = os.environ["LINUX_SHELL_VIEWER"]
LINUX_MESH_SOURCE = os.environ["LINUX_MESH_SOURCE"]

ARRAYS = ["meshVertices", "meshNormals", "meshTriangles"]


class MeshDataTest(unittest.TestCase):
    def test_generated_source_is_the_linux_one(self):
        with open(MESH_SOURCE, "rb") as windows, open(LINUX_MESH_SOURCE, "rb") as linux:
            self.assertTrue(windows.read() == linux.read(), "mesh_data.cpp differs")

    def test_arrays_in_the_executables_are_the_same_bytes(self):
        linux = symbols("nm", LINUX_VIEWER, "-S", "--defined-only")
        windows = symbols(NM, EXE, "--defined-only")
        with open(EXE, "rb") as f:
            exe = PeFile(f.read())
        for name in ARRAYS:
            with self.subTest(array=name):
                address, size = (int(field, 16) for field in linux[name][:2])
                linux_bytes = elf_bytes(LINUX_VIEWER, address, size)
                windows_bytes = exe.read_va(int(windows[name][0], 16), size)
                self.assertEqual(len(windows_bytes), size)
                self.assertTrue(windows_bytes == linux_bytes, f"{name}: the bytes differ")
        # The sizes nm reports are the declared ones.
        self.assertEqual(int(linux["meshVertices"][1], 16), 90744 * 12)
        self.assertEqual(int(linux["meshTriangles"][1], 16), 30248 * 36)


if __name__ == "__main__":
    unittest.main()
