"""What the tests read from an ELF64 program (x86-64 or aarch64): its symbols
as nm lists them, and the file bytes of an initialised address range."""
import struct
import subprocess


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
