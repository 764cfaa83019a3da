/*
 * Turns the bytes of an icon file into one RGBA picture. The directory is validated first and
 * split into views of the caller's buffer; each view is then decoded in full, and the best-ranked
 * result is kept. Sizes are checked before the bytes they cover are read, because the small read
 * helpers do no bounds checks of their own. A fault in one image ends the whole read with an
 * IcoError, even when another image is good.
 */
#include "resources/generator/ico_reader.h"

#include <cstddef>
#include <string>
#include <utility>

namespace {

const size_t directoryHeaderSize = 6;
const size_t directoryEntrySize = 16;
const size_t infoHeaderSize = 40;
const int largestIconSide = 256;

// Builds the value low byte first, so neither the host's byte order nor the alignment of p
// matters.
uint32_t ReadU16(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8);
}

uint32_t ReadU32(const uint8_t* p)
{
    return ReadU16(p) | (ReadU16(p + 2) << 16);
}

int32_t ReadS32(const uint8_t* p)
{
    return (int32_t)ReadU32(p);
}

// Rounds a row up to whole 32-bit words: 48 pixels of 1 bit give (48 + 31) / 32 = 2 words, 8
// bytes.
size_t RowBytes(int width, int bitsPerPixel)
{
    return ((size_t)width * (size_t)bitsPerPixel + 31) / 32 * 4;
}

// One image of the directory, its bytes checked to lie within the file.
struct DirectoryEntry {
    // A view, not a copy: the file's buffer must outlive the entry.
    std::span<const uint8_t> bytes;
    int width, height; // 0 in the file means 256
};

std::vector<DirectoryEntry> ReadDirectory(std::span<const uint8_t> file)
{
    if (file.size() < directoryHeaderSize) {
        throw IcoError("too short for an icon directory (" + std::to_string(file.size()) +
                       " bytes)");
    }
    const uint8_t* data = file.data();
    if (ReadU16(data) != 0 || ReadU16(data + 2) != 1) {
        throw IcoError("no icon file: its first four bytes are not 0, 0, 1, 0");
    }
    const uint32_t count = ReadU16(data + 4);
    if (count == 0) {
        throw IcoError("the directory lists no image");
    }
    // The count comes from 16 bits, so this product cannot overflow; the loop below relies on the
    // check for every entry it reads.
    if (file.size() < directoryHeaderSize + directoryEntrySize * count) {
        throw IcoError("the directory of " + std::to_string(count) + " images is longer than the " +
                       std::to_string(file.size()) + "-byte file");
    }
    std::vector<DirectoryEntry> entries;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + directoryHeaderSize + directoryEntrySize * i;
        // Held in 64 bits so that the sum below cannot wrap: in 32 bits, offset 0xFFFFFFF0 plus
        // size 0x20 would become 0x10 and pass.
        const uint64_t size = ReadU32(entry + 8);
        const uint64_t offset = ReadU32(entry + 12);
        if (offset + size > file.size()) {
            throw IcoError("image " + std::to_string(i + 1) + " lies past the end of the file");
        }
        entries.push_back({file.subspan((size_t)offset, (size_t)size),
                           entry[0] != 0 ? entry[0] : largestIconSide,
                           entry[1] != 0 ? entry[1] : largestIconSide});
    }
    return entries;
}

struct Candidate {
    int bitsPerPixel;
    IconPicture picture;
};

// One paletted DIB as RGBA; throws when it is no image this reader takes or
// does not agree with its directory entry.
Candidate ReadImage(const DirectoryEntry& image)
{
    if (image.bytes.size() < infoHeaderSize) {
        throw IcoError("too short for a bitmap header");
    }
    const uint8_t* header = image.bytes.data();
    const uint32_t headerSize = ReadU32(header);
    const int32_t width = ReadS32(header + 4);
    const int32_t doubleHeight = ReadS32(header + 8);
    const uint32_t planes = ReadU16(header + 12);
    const uint32_t bits = ReadU16(header + 14);
    const uint32_t compression = ReadU32(header + 16);
    const uint32_t coloursUsed = ReadU32(header + 32);
    if (headerSize < infoHeaderSize || headerSize > image.bytes.size()) {
        throw IcoError("a bitmap header of " + std::to_string(headerSize) + " bytes");
    }
    if (planes != 1 || compression != 0) {
        throw IcoError("not an uncompressed bitmap of one plane");
    }
    if (bits != 1 && bits != 4 && bits != 8) {
        throw IcoError(std::to_string(bits) +
                       " bits a pixel, where 1-, 4- and 8-bit palette images are read");
    }
    // Also bounds the sizes: directory sides run from 1 to 256, so negative or huge values end
    // here and the products below stay small.
    if (width != image.width || doubleHeight != 2 * image.height) {
        throw IcoError("the bitmap's size is not the directory's " + std::to_string(image.width) +
                       "x" + std::to_string(image.height) + " (with the mask, twice as high)");
    }
    const uint32_t paletteSize = 1u << bits;
    if (coloursUsed > paletteSize) {
        throw IcoError(std::to_string(coloursUsed) + " colours in a palette of " +
                       std::to_string(bits) + " bits");
    }
    // Zero means a full palette, 16 colours at 4 bits; a smaller count moves the pixels forward,
    // since they follow the palette directly.
    const uint32_t colours = coloursUsed != 0 ? coloursUsed : paletteSize;
    const int height = doubleHeight / 2;
    const size_t pixelRow = RowBytes(width, (int)bits);
    const size_t maskRow = RowBytes(width, 1);
    const size_t paletteBytes = 4 * (size_t)colours;
    // Covers every read through the three pointers below, except a palette index beyond the stored
    // colours, which the loop checks.
    if (headerSize + paletteBytes + (pixelRow + maskRow) * height > image.bytes.size()) {
        throw IcoError("too short for its palette and bitmaps");
    }
    const uint8_t* palette = header + headerSize; // (blue, green, red, reserved)
    const uint8_t* pixels = palette + paletteBytes;
    const uint8_t* mask = pixels + pixelRow * height;

    Candidate out = {(int)bits, {width, height, {}}};
    out.picture.rgba.reserve(4 * (size_t)width * height);
    const unsigned indexMask = paletteSize - 1;
    for (int y = 0; y < height; ++y) {
        const int stored = height - 1 - y; // the DIB's rows go up
        const uint8_t* indexRow = pixels + pixelRow * stored;
        const uint8_t* maskBits = mask + maskRow * stored;
        for (int x = 0; x < width; ++x) {
            // At 4 bits, x = 3 starts at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, which leaves
            // the low half.
            const size_t bit = (size_t)x * bits;
            // The leftmost pixel sits in the highest bits of its byte.
            const unsigned index = (indexRow[bit / 8] >> (8 - bits - bit % 8)) & indexMask;
            // With 10 colours at 4 bits, index 12 would read pixel data as a colour.
            if (index >= colours) {
                throw IcoError("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                               ") has colour " + std::to_string(index) + " of a palette of " +
                               std::to_string(colours));
            }
            const uint8_t* colour = palette + 4 * index;
            const bool transparent = (maskBits[x / 8] >> (7 - x % 8)) & 1;
            // Reorders blue, green, red to red, green, blue. The reserved byte is ignored; alpha
            // comes from the mask alone.
            out.picture.rgba.insert(out.picture.rgba.end(), {colour[2], colour[1], colour[0],
                                                             (uint8_t)(transparent ? 0 : 255)});
        }
    }
    return out;
}

} // namespace

IconPicture ChooseIconPicture(std::span<const uint8_t> file)
{
    const std::vector<DirectoryEntry> entries = ReadDirectory(file);
    Candidate best = {};
    for (size_t i = 0; i < entries.size(); ++i) {
        Candidate candidate;
        try {
            candidate = ReadImage(entries[i]);
        } catch (const IcoError& error) {
            throw IcoError("image " + std::to_string(i + 1) + " of " +
                           std::to_string(entries.size()) + ": " + error.what());
        }
        // Pairs compare by depth first and area second, so 16x16 at 8 bits beats 48x48 at 4 bits.
        const auto rank = [](const Candidate& c) {
            return std::make_pair(c.bitsPerPixel, c.picture.width * c.picture.height);
        };
        // The strict comparison keeps the earlier image on a tie. The directory is never empty
        // here, so best is always filled.
        if (i == 0 || rank(candidate) > rank(best)) {
            best = std::move(candidate);
        }
    }
    return best.picture;
}
