// Icon resources: .ico files from the program's resource table, decoded into
// the RGBA surfaces SDL sets as window icons.
//
// An .ico file is a directory (ICONDIR, then one 16-byte ICONDIRENTRY per
// image) followed by the images. Each image here is a DIB: a BITMAPINFOHEADER
// whose height counts the colour bitmap and the mask, a palette, the colour
// bitmap, then a 1-bit AND mask (1 = transparent), both bottom row first with
// rows padded to 4 bytes. Paletted images of 1, 4 and 8 bits are read; others
// (PNG-compressed, direct colour) are passed over.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/sdl/backend.h"

namespace {

const size_t directoryHeaderSize = 6;
const size_t directoryEntrySize = 16;
const size_t infoHeaderSize = 40;
const int largestIconSide = 256;

uint32_t ReadU16(const BYTE* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8);
}

uint32_t ReadU32(const BYTE* p)
{
    return ReadU16(p) | (ReadU16(p + 2) << 16);
}

int32_t ReadS32(const BYTE* p)
{
    return (int32_t)ReadU32(p);
}

// One image, its bytes checked to lie within the file.
struct IconImage {
    const BYTE* bytes;
    size_t size;
    int width, height; // from the directory; 0 there means 256
};

// A paletted DIB laid out as the format says, every part within its bytes.
struct PalettedImage {
    int width, height, bitsPerPixel;
    const BYTE* palette; // colours x (blue, green, red, reserved)
    uint32_t colours;
    const BYTE* pixels; // colour bitmap, bottom row first
    const BYTE* mask;   // AND mask, bottom row first
    size_t pixelRow, maskRow;
};

size_t RowBytes(int width, int bitsPerPixel)
{
    return ((size_t)width * (size_t)bitsPerPixel + 31) / 32 * 4;
}

// False when the image is no paletted DIB that this reader takes or does not
// agree with its directory entry.
bool ReadPalettedImage(const IconImage& image, PalettedImage* out)
{
    if (image.size < infoHeaderSize) {
        return false;
    }
    const BYTE* header = image.bytes;
    const uint32_t headerSize = ReadU32(header);
    const int32_t width = ReadS32(header + 4);
    const int32_t doubleHeight = ReadS32(header + 8);
    const uint32_t planes = ReadU16(header + 12);
    const uint32_t bitsPerPixel = ReadU16(header + 14);
    const uint32_t compression = ReadU32(header + 16);
    const uint32_t coloursUsed = ReadU32(header + 32);
    if (headerSize < infoHeaderSize || headerSize > image.size || planes != 1 || compression != 0) {
        return false;
    }
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) {
        return false;
    }
    if (width != image.width || doubleHeight != 2 * image.height) {
        return false;
    }
    const uint32_t paletteSize = 1u << bitsPerPixel;
    if (coloursUsed > paletteSize) {
        return false;
    }
    out->width = width;
    out->height = doubleHeight / 2;
    out->bitsPerPixel = (int)bitsPerPixel;
    out->colours = coloursUsed != 0 ? coloursUsed : paletteSize;
    out->pixelRow = RowBytes(width, (int)bitsPerPixel);
    out->maskRow = RowBytes(width, 1);
    const size_t paletteBytes = 4 * (size_t)out->colours;
    const size_t needed = headerSize + paletteBytes + (out->pixelRow + out->maskRow) * out->height;
    if (needed > image.size) {
        return false;
    }
    out->palette = image.bytes + headerSize;
    out->pixels = out->palette + paletteBytes;
    out->mask = out->pixels + out->pixelRow * out->height;
    return true;
}

// The directory's images; false when the file is no icon file or an entry
// lies outside it.
bool ReadDirectory(const BYTE* data, size_t size, std::vector<IconImage>* images)
{
    if (data == nullptr || size < directoryHeaderSize) {
        return false;
    }
    const uint32_t reserved = ReadU16(data);
    const uint32_t type = ReadU16(data + 2);
    const uint32_t count = ReadU16(data + 4);
    if (reserved != 0 || type != 1 || count == 0 ||
        size < directoryHeaderSize + directoryEntrySize * count) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const BYTE* entry = data + directoryHeaderSize + directoryEntrySize * i;
        const uint64_t bytes = ReadU32(entry + 8);
        const uint64_t offset = ReadU32(entry + 12);
        if (offset + bytes > size) {
            return false;
        }
        IconImage image;
        image.bytes = data + offset;
        image.size = (size_t)bytes;
        image.width = entry[0] != 0 ? entry[0] : largestIconSide;
        image.height = entry[1] != 0 ? entry[1] : largestIconSide;
        images->push_back(image);
    }
    return true;
}

SDL_Surface* ToSurface(const PalettedImage& image)
{
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        return nullptr;
    }
    const int bits = image.bitsPerPixel;
    const unsigned indexMask = (1u << bits) - 1;
    for (int y = 0; y < image.height; ++y) {
        const int stored = image.height - 1 - y; // the DIB's rows go up
        const BYTE* pixelRow = image.pixels + image.pixelRow * stored;
        const BYTE* maskRow = image.mask + image.maskRow * stored;
        BYTE* out = (BYTE*)surface->pixels + (size_t)surface->pitch * y;
        for (int x = 0; x < image.width; ++x) {
            const size_t bit = (size_t)x * bits;
            // The leftmost pixel sits in the highest bits of its byte.
            const unsigned index = (pixelRow[bit / 8] >> (8 - bits - bit % 8)) & indexMask;
            if (index >= image.colours) {
                SDL_FreeSurface(surface);
                return nullptr;
            }
            const BYTE* colour = image.palette + 4 * index;
            const bool transparent = (maskRow[x / 8] >> (7 - x % 8)) & 1;
            out[4 * x + 0] = colour[2];
            out[4 * x + 1] = colour[1];
            out[4 * x + 2] = colour[0];
            out[4 * x + 3] = transparent ? 0 : 255;
        }
    }
    return surface;
}

} // namespace

namespace sdl_backend {

SDL_Surface* DecodeIconFile(const BYTE* data, size_t size)
{
    std::vector<IconImage> images;
    if (!ReadDirectory(data, size, &images)) {
        return nullptr;
    }
    // The most colours first, then the most pixels.
    bool found = false;
    PalettedImage best = {};
    for (const IconImage& image : images) {
        PalettedImage candidate;
        if (!ReadPalettedImage(image, &candidate)) {
            continue;
        }
        const auto rank = [](const PalettedImage& i) {
            return std::make_pair(i.bitsPerPixel, i.width * i.height);
        };
        if (!found || rank(candidate) > rank(best)) {
            best = candidate;
            found = true;
        }
    }
    return found ? ToSurface(best) : nullptr;
}

} // namespace sdl_backend

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name)
{
    // Icons are decoded once and, like Windows' shared icons, kept for the
    // life of the process.
    auto& loaded = sdl_backend::backend.icons;

    if (instance == nullptr || !IS_INTRESOURCE(name)) {
        return nullptr; // no system icons; the program names its icons by number
    }
    const WORD id = LOWORD(name);
    for (const auto& icon : loaded) {
        if (icon.first == id) {
            return icon.second;
        }
    }
    for (const PlatformResource* resource = platformResources; resource->id != 0; ++resource) {
        if (resource->id != id) {
            continue;
        }
        SDL_Surface* image = sdl_backend::DecodeIconFile(resource->bytes, resource->size);
        if (image == nullptr) {
            return nullptr;
        }
        PlatformIcon* icon = new PlatformIcon{image};
        loaded.emplace_back(id, icon);
        return icon;
    }
    return nullptr;
}
