"""Reads what the tests need from a PE executable: header fields, sections,
imported DLLs, the resource tree and the DPI awareness its application
manifest declares. Both PE32 (i686) and PE32+ (x86_64)."""
import struct
import xml.etree.ElementTree as ElementTree

IMAGE_DIRECTORY_IMPORT = 1
IMAGE_DIRECTORY_RESOURCE = 2
RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no DOS header")
        pe_offset = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe_offset:pe_offset + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        coff = pe_offset + 4
        (self.machine, section_count, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, coff)
        optional = coff + 20
        self.magic = struct.unpack_from("<H", data, optional)[0]
        if self.magic == 0x10B:
            self.image_base = struct.unpack_from("<I", data, optional + 28)[0]
            directories = optional + 96
        elif self.magic == 0x20B:
            self.image_base = struct.unpack_from("<Q", data, optional + 24)[0]
            directories = optional + 112
        else:
            raise ValueError(f"unknown optional header magic {self.magic:#x}")
        self.entry_point = struct.unpack_from("<I", data, optional + 16)[0]
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directory_count = struct.unpack_from("<I", data, directories - 4)[0]
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i)
                            for i in range(directory_count)]

        self.sections = []
        table = optional + optional_size
        for i in range(section_count):
            name, virtual_size, rva, raw_size, raw_offset = struct.unpack_from(
                "<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(), rva, virtual_size,
                                  raw_offset, raw_size))

    def offset_of_rva(self, rva):
        for _, start, virtual_size, raw_offset, raw_size in self.sections:
            if start <= rva < start + max(virtual_size, raw_size):
                if rva - start >= raw_size:
                    raise ValueError(f"RVA {rva:#x} lies in uninitialised data")
                return raw_offset + rva - start
        raise ValueError(f"RVA {rva:#x} is in no section")

    def read_rva(self, rva, size):
        offset = self.offset_of_rva(rva)
        return self.data[offset:offset + size]

    def read_va(self, va, size):
        return self.read_rva(va - self.image_base, size)

    def c_string_at(self, rva):
        offset = self.offset_of_rva(rva)
        return self.data[offset:self.data.index(b"\0", offset)].decode("ascii")

    def imported_dlls(self):
        rva, size = self.directories[IMAGE_DIRECTORY_IMPORT]
        names = []
        if size == 0:
            return names
        offset = self.offset_of_rva(rva)
        while True:
            lookup, _, _, name_rva, thunks = struct.unpack_from("<IIIII", self.data, offset)
            if lookup == 0 and name_rva == 0 and thunks == 0:
                return names
            names.append(self.c_string_at(name_rva))
            offset += 20

    def resources(self):
        """{(type, name, language): bytes} for every resource with numeric ids."""
        rva, size = self.directories[IMAGE_DIRECTORY_RESOURCE]
        found = {}
        if size == 0:
            return found
        base = self.offset_of_rva(rva)

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + numbered):
                ident, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
                if ident & 0x80000000:
                    ident = self.resource_name(base + (ident & 0x7FFFFFFF))
                yield ident, target

        for type_id, type_dir in entries(0):
            for name_id, name_dir in entries(type_dir & 0x7FFFFFFF):
                for language, leaf in entries(name_dir & 0x7FFFFFFF):
                    if leaf & 0x80000000:
                        raise ValueError("a language entry that is a directory")
                    data_rva, data_size, _, _ = struct.unpack_from("<IIII", self.data, base + leaf)
                    found[(type_id, name_id, language)] = self.read_rva(data_rva, data_size)
        return found

    def resource_name(self, offset):
        length = struct.unpack_from("<H", self.data, offset)[0]
        return self.data[offset + 2:offset + 2 + 2 * length].decode("utf-16-le")


ASSEMBLY = "{urn:schemas-microsoft-com:asm.v1}"
APPLICATION = "{urn:schemas-microsoft-com:asm.v3}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
# The awareness each value of dpiAwareness names, as Windows compares them:
# without regard to case.
DPI_AWARENESS_VALUES = {"unaware": "unaware", "system": "system", "permonitor": "per-monitor",
                        "permonitorv2": "per-monitor v2"}
# And of the older dpiAware.
DPI_AWARE_VALUES = {"false": "unaware", "true": "system", "true/pm": "per-monitor",
                    "per monitor": "per-monitor"}


def application_manifest(pe):
    """The application manifest's XML: the one RT_MANIFEST resource, which
    must be the one the loader reads for a program, id 1. ValueError if there
    is none, another, or more than one (of any id or language)."""
    manifests = [(key, data) for key, data in pe.resources().items() if key[0] == RT_MANIFEST]
    if len(manifests) != 1:
        raise ValueError(f"{len(manifests)} RT_MANIFEST resources: {[key for key, _ in manifests]}")
    (_, name, _), data = manifests[0]
    if name != CREATEPROCESS_MANIFEST_RESOURCE_ID:
        raise ValueError(f"the manifest is resource {name!r}, not {CREATEPROCESS_MANIFEST_RESOURCE_ID}")
    return data


def declared_dpi_awareness(manifest):
    """(on Windows 10 1607 and later, on earlier Windows) the DPI awareness
    that a manifest's XML declares: "unaware", "system", "per-monitor" or
    "per-monitor v2", as each reads it. Later Windows take the first value of
    dpiAwareness they know, and dpiAware only without one; earlier Windows
    read dpiAware alone. Each setting counts only in its own namespace."""
    root = ElementTree.fromstring(manifest)
    if root.tag != ASSEMBLY + "assembly":
        raise ValueError(f"the manifest's root is {root.tag}")
    settings = root.findall(f"{APPLICATION}application/{APPLICATION}windowsSettings")

    def setting(name):
        found = [element.text or "" for element in settings for element in element.findall(name)]
        if len(found) > 1:
            raise ValueError(f"{name} is given {len(found)} times")
        return found[0].strip() if found else None

    aware = setting(SETTINGS_2005 + "dpiAware")
    earlier = DPI_AWARE_VALUES.get(aware.lower(), "unaware") if aware is not None else "unaware"
    awareness = setting(SETTINGS_2016 + "dpiAwareness")
    if awareness is None:
        return earlier, earlier
    known = [DPI_AWARENESS_VALUES[value] for value in
             (part.strip().lower() for part in awareness.split(","))
             if value in DPI_AWARENESS_VALUES]
    return (known[0] if known else "unaware"), earlier
