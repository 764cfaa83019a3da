/*
 * Turns palette images into the bytes of one icon file, in memory. EncodeIcoFile encodes every
 * image first, because the directory at the front must give each one's size and offset, and then
 * appends the results in the same order. Each encoded image is a header, a palette, the colour
 * rows and the one-bit mask rows, with both sets of rows bottom up. Numbers wider than a byte are
 * written low byte first.
 */
#include "tools/icon/ico_file.h"

#include <cstddef>

namespace {

const int directoryHeaderSize = 6;
const int directoryEntrySize = 16;
const int infoHeaderSize = 40;

void PutU16(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back((value >> (8 * i)) & 0xFF);
    }
}

int RowBytes(int width, int bitsPerPixel)
{
    // Rounds a row up to whole 32-bit words: 33 pixels at 1 bit give 64 / 32 * 4 = 8 bytes.
    return (width * bitsPerPixel + 31) / 32 * 4;
}

} // namespace

std::vector<uint8_t> EncodeIcoImage(const IcoImage& image)
{
    const int width = image.width;
    const int height = image.height;
    const int bits = image.bitsPerPixel;
    const int colourRow = RowBytes(width, bits);
    const int maskRow = RowBytes(width, 1);
    const int paletteEntries = 1 << bits;
    std::vector<uint8_t> out;
    PutU32(out, infoHeaderSize); // biSize
    PutU32(out, width);          // biWidth
    PutU32(out, 2 * height);     // biHeight: colour bitmap and mask
    PutU16(out, 1);              // biPlanes
    PutU16(out, bits);
    PutU32(out, 0); // biCompression: BI_RGB
    // Counts both bitmaps with their row padding, but not the header or palette.
    PutU32(out, (colourRow + maskRow) * height);
    PutU32(out, 0); // biXPelsPerMeter
    PutU32(out, 0); // biYPelsPerMeter
    PutU32(out, 0); // biClrUsed: all 2^bits
    PutU32(out, 0); // biClrImportant
    for (int i = 0; i < paletteEntries; ++i) {
        // With biClrUsed 0 a reader expects all 2^bits entries, so a short palette is filled up
        // with black.
        const IcoColour c = i < (int)image.palette.size() ? image.palette[i] : IcoColour{0, 0, 0};
        out.push_back(c.blue);
        out.push_back(c.green);
        out.push_back(c.red);
        out.push_back(0);
    }
    for (int y = height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(colourRow, 0);
        for (int x = 0; x < width; ++x) {
            const int bit = x * bits;
            // The leftmost pixel takes the high bits. At 4 bits, x = 3 gives bit 12: byte 1, shift
            // 0, the low half. An index must fit in its bits, or it would spill into its
            // neighbour.
            row[bit / 8] |= image.indices[y * width + x] << (8 - bits - bit % 8);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskRow, 0);
        for (int x = 0; x < width; ++x) {
            if (image.transparent[y * width + x]) {
                // A set bit means transparent; x = 10 sets 0x20 in byte 1.
                row[x / 8] |= 0x80 >> (x % 8);
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<uint8_t> EncodeIcoFile(const std::vector<IcoImage>& images)
{
    std::vector<std::vector<uint8_t>> encoded;
    for (const IcoImage& image : images) {
        encoded.push_back(EncodeIcoImage(image));
    }
    std::vector<uint8_t> out;
    PutU16(out, 0); // reserved
    PutU16(out, 1); // type: icon
    PutU16(out, images.size());
    // The first image follows the whole directory: with two images, at 6 + 2 * 16 = 38.
    uint32_t offset = directoryHeaderSize + directoryEntrySize * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        const IcoImage& image = images[i];
        out.push_back(image.width == 256 ? 0 : image.width); // 0 means 256
        out.push_back(image.height == 256 ? 0 : image.height);
        // 4 bits give 16; the 256 colours of 8 bits do not fit in the byte and are written as 0.
        out.push_back(image.bitsPerPixel < 8 ? 1 << image.bitsPerPixel : 0); // colour count
        out.push_back(0);                                                    // reserved
        PutU16(out, 1);                                                      // planes
        PutU16(out, image.bitsPerPixel);
        PutU32(out, encoded[i].size());
        PutU32(out, offset);
        offset += encoded[i].size();
    }
    for (const std::vector<uint8_t>& bytes : encoded) {
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}
