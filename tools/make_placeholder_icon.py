#!/usr/bin/env python3
"""Writes a stand-in application icon: an .ico file with two 32x32 images,
16 colours (4 bpp, 744 bytes) and 256 colours (8 bpp, 2,216 bytes), each a
bottom-up DIB with its AND mask, as the icon resource format stores them.

The picture is a plain grey ring on the viewer's purple, until the real icon
replaces it. Usage: make_placeholder_icon.py OUTPUT.ico
"""
import struct
import sys

SIDE = 32
PURPLE = (102, 0, 128)
GREY = (153, 153, 153)
WHITE = (255, 255, 255)


def picture(x, y):
    """Which of the three colours covers pixel (x, y), top-down; None outside."""
    dx, dy = x - 15.5, y - 15.5
    r2 = dx * dx + dy * dy
    if r2 > 15.5 * 15.5:
        return None  # transparent corner
    if 7.0 * 7.0 <= r2 <= 12.0 * 12.0:
        return GREY if dx + dy > -6 else WHITE
    return PURPLE


def dib_image(bits):
    """One icon image: header, palette, colour bits, AND mask."""
    colours = 1 << bits
    palette = [PURPLE, GREY, WHITE] + [(0, 0, 0)] * (colours - 3)
    index = {colour: i for i, colour in enumerate(palette[:3])}

    header = struct.pack("<IiiHHIIiiII", 40, SIDE, 2 * SIDE, 1, bits, 0, 0, 0, 0, colours, 0)
    palette_bytes = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)

    colour_rows = []
    mask_rows = []
    for y in reversed(range(SIDE)):  # bottom-up
        indices = [index.get(picture(x, y), 0) for x in range(SIDE)]
        if bits == 8:
            row = bytes(indices)
        else:
            row = bytes((indices[x] << 4) | indices[x + 1] for x in range(0, SIDE, 2))
        colour_rows.append(row)
        mask = 0
        for x in range(SIDE):
            if picture(x, y) is None:
                mask |= 1 << (31 - x)
        mask_rows.append(struct.pack(">I", mask))  # 32 bits: already 4-byte aligned
    return header + palette_bytes + b"".join(colour_rows) + b"".join(mask_rows)


def icon_file(images):
    """The .ico container: directory, then the images one after another."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for bits, data in images:
        colours = 1 << bits
        entries += struct.pack("<BBBBHHII", SIDE, SIDE, colours % 256, 0, 1, bits, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(data for _, data in images)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_placeholder_icon.py OUTPUT.ico")
    images = [(4, dib_image(4)), (8, dib_image(8))]
    sizes = [len(data) for _, data in images]
    if sizes != [744, 2216]:
        sys.exit(f"image sizes {sizes}, expected [744, 2216]")
    with open(sys.argv[1], "wb") as out:
        out.write(icon_file(images))


if __name__ == "__main__":
    main()
