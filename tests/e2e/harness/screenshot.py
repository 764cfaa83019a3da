"""Pixels as the X server has them: an XWD image, as xwd writes it."""
import struct


class Screenshot:
    """An XWD image of the root window (24-bit TrueColor, 32 bits a pixel)."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size = fields[0]
        self.width, self.height = fields[4], fields[5]
        self.little_endian = fields[7] == 0
        self.bits_per_pixel = fields[11]
        self.bytes_per_line = fields[12]
        self.masks = fields[14:17]
        colors = fields[19]
        self.pixels = data[header_size + 12 * colors:]

    def pixel(self, x, y):
        offset = y * self.bytes_per_line + x * (self.bits_per_pixel // 8)
        raw = self.pixels[offset:offset + 4]
        value = struct.unpack("<I" if self.little_endian else ">I", raw)[0]
        result = []
        for mask in self.masks:
            shift = (mask & -mask).bit_length() - 1
            result.append((value & mask) >> shift)
        return tuple(result)

    def region(self, x, y, width, height):
        """The pixels of a rectangle as bytes, for comparing two pictures."""
        row_bytes = width * (self.bits_per_pixel // 8)
        start = x * (self.bits_per_pixel // 8)
        return b"".join(self.pixels[(y + r) * self.bytes_per_line + start:
                                    (y + r) * self.bytes_per_line + start + row_bytes]
                        for r in range(height))

    def count_where(self, x, y, width, height, predicate):
        return sum(1 for yy in range(y, y + height) for xx in range(x, x + width)
                   if predicate(self.pixel(xx, yy)))
