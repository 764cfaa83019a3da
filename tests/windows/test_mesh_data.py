"""The Windows executable carries the mesh of the Linux build, byte for byte:
the generator ran on the build machine in both builds, and the arrays that
ended up in the two programs are the same bytes."""
import os
import struct
import subprocess
import unittest

from pe_file import PeFile

EXE = os.environ["SHELL_VIEWER_EXE"]
NM = os.environ["SHELL_VIEWER_NM"]
MESH_SOURCE = os.environ["SHELL_VIEWER_MESH_SOURCE"]
LINUX_VIEWER = os.environ["LINUX_SHELL_VIEWER"]
LINUX_MESH_SOURCE = os.environ["LINUX_MESH_SOURCE"]

ARRAYS = ["meshVertices", "meshNormals", "meshTriangles"]


def symbols(nm, path, *options):
    """{name: [fields]} from nm's output."""
    out = subprocess.run([nm, *options, path], check=True, stdout=subprocess.PIPE, text=True).stdout
    table = {}
    for line in out.splitlines():
        fields = line.split()
        if fields:
            table[fields[-1].lstrip("_")] = fields[:-1]
    return table


def elf_bytes(path, address, size):
    """The file bytes of an initialised ELF64 address range."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2:
        raise ValueError("not an ELF64 file")
    section_offset = struct.unpack_from("<Q", data, 0x28)[0]
    entry_size, count = struct.unpack_from("<HH", data, 0x3A)
    for i in range(count):
        header = section_offset + i * entry_size
        kind = struct.unpack_from("<I", data, header + 4)[0]
        start, offset, length = struct.unpack_from("<QQQ", data, header + 0x10)
        if kind != 8 and start <= address and address + size <= start + length:  # 8: no bits
            return data[offset + address - start:offset + address - start + size]
    raise ValueError(f"address {address:#x} is in no section with contents")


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
