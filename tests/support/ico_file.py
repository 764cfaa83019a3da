"""Reading .ico files and the icon resources of Windows executables, the way
the formats lay them out: an icon directory (in a file, entries point at
offsets; in a group resource, at RT_ICON ids), and each image a DIB with its
AND mask below the colour bits."""
import collections
import struct

# width and height 256 where the directory stores 0; where is the file offset
# of the image, or its RT_ICON id in a group resource.
Entry = collections.namedtuple("Entry", "width height colours bits size where")
DibHeader = collections.namedtuple("DibHeader", "header_size width height planes bits")


def _directory(data, entry_format, what):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        raise ValueError(f"not an {what}")
    entry_size = struct.calcsize(entry_format)
    if len(data) < 6 + entry_size * count:
        raise ValueError(f"{what} of {count} entries is {len(data)} bytes")
    entries = []
    for i in range(count):
        width, height, colours, _, _, bits, size, where = struct.unpack_from(
            entry_format, data, 6 + entry_size * i)
        entries.append(Entry(width or 256, height or 256, colours, bits, size, where))
    return entries


def read_icon_file(path):
    """[(Entry, image bytes)] of an .ico file, in order."""
    with open(path, "rb") as f:
        data = f.read()
    return [(entry, data[entry.where:entry.where + entry.size])
            for entry in _directory(data, "<BBBBHHII", "icon file")]


def group_entries(group):
    """The entries of an RT_GROUP_ICON resource; where is the RT_ICON id."""
    entries = _directory(group, "<BBBBHHIH", "icon group")
    if len(group) != 6 + 14 * len(entries):
        raise ValueError(f"group of {len(entries)} entries is {len(group)} bytes")
    return entries


def dib_header(image):
    return DibHeader(*struct.unpack_from("<IiiHH", image, 0))


def dib_pixels(image):
    """[(r, g, b, a)] top row first of a palette DIB image with its mask;
    a pixel the mask hides has alpha 0."""
    header = dib_header(image)
    width, height, bits = header.width, header.height // 2, header.bits
    if bits > 8:
        raise ValueError(f"{bits} bits a pixel: not a palette image")
    palette_at = header.header_size
    pixels_at = palette_at + 4 * (1 << bits)
    row = (width * bits + 31) // 32 * 4
    mask_at = pixels_at + row * height
    mask_row = (width + 31) // 32 * 4
    if mask_at + mask_row * height != len(image):
        raise ValueError("the image's size does not match its header")
    picture = []
    for y in range(height):
        stored = height - 1 - y  # rows are stored bottom up
        for x in range(width):
            bit = x * bits
            byte = image[pixels_at + stored * row + bit // 8]
            index = (byte >> (8 - bits - bit % 8)) & ((1 << bits) - 1)
            b, g, r = image[palette_at + 4 * index:palette_at + 4 * index + 3]
            hidden = (image[mask_at + stored * mask_row + x // 8] >> (7 - x % 8)) & 1
            picture.append((r, g, b, 0 if hidden else 255))
    return picture
