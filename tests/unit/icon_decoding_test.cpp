// The backend's .ico reader and LoadIconA: the program's real icon, pictures
// of known pixels, and damaged files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>
#include <vector>

#include "platform/sdl/backend.h"
#include "tools/icon/ico_file.h"

namespace {

using Bytes = std::vector<BYTE>;

// Checks the decoder that turns .ico bytes into an SDL surface at run time, the resource table
// that carries those bytes inside the program, and LoadIconA, which finds an icon there by number.
// Decode calls DecodeIconFile, copies the surface into plain pixels and frees it, so the tests
// compare values and own no surface. Inputs are the real icon, patched copies of it, and Picture
// patterns encoded by EncodeIcoFile. Failure is a null result without a reason; a fault confined
// to one image's bitmap makes the decoder use the other image, while a fault in the directory's
// layout refuses the whole file.
struct Rgba {
    BYTE r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// Reports no error for a path that cannot be opened: the result is just empty, and the size
// assertion of the first test then fails.
Bytes ReadFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Bytes RealIconFile()
{
    return ReadFile(SHELL_VIEWER_ICON_FILE);
}

void SetU16(Bytes& bytes, size_t at, unsigned value)
{
    bytes[at] = value & 0xFF;
    bytes[at + 1] = value >> 8;
}

// Stores the low half first, so 0xFFFFFFF0 is written as F0 FF FF FF. All four bytes must already
// exist, as the vector is not grown.
void SetU32(Bytes& bytes, size_t at, uint32_t value)
{
    SetU16(bytes, at, value & 0xFFFF);
    SetU16(bytes, at + 2, value >> 16);
}

// The first three bytes fit an int after their shifts; the fourth may not, so it is widened to
// uint32_t first.
uint32_t GetU32(const Bytes& bytes, size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           ((uint32_t)bytes[at + 3] << 24);
}

// A test picture: palette entry i is (20 i, 255 - 10 i, 7 i); pixel (x, y),
// counted from the top, has index (x + 3 y) mod colours and is transparent
// where (x + y) mod 4 == 0.
struct Picture {
    int width, height, bits;
    int colours() const { return 1 << bits; }
    // The casts keep the low eight bits: entry 20 has red 400 - 256 = 144, green 55 and blue 140.
    // No two of the 256 entries are equal, so a wrong index always shows as a wrong colour.
    IcoColour Entry(int i) const
    {
        return {(uint8_t)(20 * i), (uint8_t)(255 - 10 * i), (uint8_t)(7 * i)};
    }
    int Index(int x, int y) const { return (x + 3 * y) % colours(); }
    // The stripes run diagonally, so the mask differs between neighbouring rows and columns, and a
    // mask that is shifted by one or read upside down does not match.
    bool Transparent(int x, int y) const { return (x + y) % 4 == 0; }
    // The colour is expected even where alpha is 0, since Rgba's comparison covers all four bytes.
    Rgba Expected(int x, int y) const
    {
        const IcoColour c = Entry(Index(x, y));
        return {c.red, c.green, c.blue, (BYTE)(Transparent(x, y) ? 0 : 255)};
    }
};

// An icon file of the pictures, in their order.
Bytes EncodeFile(const std::vector<Picture>& pictures)
{
    std::vector<IcoImage> images;
    for (const Picture& p : pictures) {
        IcoImage image;
        image.width = p.width;
        image.height = p.height;
        image.bitsPerPixel = p.bits;
        for (int i = 0; i < p.colours(); ++i) {
            image.palette.push_back(p.Entry(i));
        }
        // Indices and mask flags are pushed in the same top-down, left-to-right order, so entry y
        // * width + x of both lists describes one pixel.
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                image.indices.push_back(p.Index(x, y));
                image.transparent.push_back(p.Transparent(x, y));
            }
        }
        images.push_back(image);
    }
    return EncodeIcoFile(images);
}

struct Decoded {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
    // Pixels are stored row by row from the top; x and y must be in range, as nothing checks them.
    Rgba At(int x, int y) const { return pixels[y * width + x]; }
};

// Decodes and copies the surface out; false for a null result.
bool Decode(const Bytes& file, Decoded* out)
{
    // The surface belongs to the caller, so it is freed below once its pixels are copied. On null,
    // out is left untouched.
    SDL_Surface* surface = sdl_backend::DecodeIconFile(file.data(), file.size());
    if (surface == nullptr) {
        return false;
    }
    // RGBA32 names the byte order in memory, red first on any machine, and the byte-wise copy
    // below depends on it.
    EXPECT_EQ(surface->format->format, (Uint32)SDL_PIXELFORMAT_RGBA32);
    out->width = surface->w;
    out->height = surface->h;
    out->pixels.clear();
    for (int y = 0; y < surface->h; ++y) {
        // Rows are stepped by pitch, in bytes, because SDL may pad a row beyond 4 * w.
        const BYTE* row = (const BYTE*)surface->pixels + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            out->pixels.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
        }
    }
    SDL_FreeSurface(surface);
    return true;
}

std::set<std::tuple<int, int, int>> OpaqueColours(const Decoded& d)
{
    std::set<std::tuple<int, int, int>> colours;
    for (const Rgba& p : d.pixels) {
        if (p.a != 0) {
            colours.insert({p.r, p.g, p.b});
        }
    }
    return colours;
}

// Offsets in the real file: the directory, then the 16-colour image at 38
// (744 bytes), then the 256-colour one at 782 (2,216 bytes).
const size_t firstEntry = 6;
// Derived from the layout: a 6-byte header, then 16 bytes an entry, gives 22 for the second entry
// and 38 for the first image; adding its 744 bytes gives 782.
const size_t secondEntry = 22;
const size_t image16 = 38;
const size_t image256 = 782;

} // namespace

TEST(IconFile, HoldsTwo32x32ImagesOf16And256ColoursOfTheStatedSizes)
{
    const Bytes file = RealIconFile();
    // The total is 2998 bytes with no gaps, which the truncation test relies on: losing even the
    // last byte damages a listed image.
    ASSERT_EQ(file.size(), 6u + 2 * 16 + 744 + 2216);
    EXPECT_EQ(GetU32(file, firstEntry + 8), 744u);
    EXPECT_EQ(GetU32(file, firstEntry + 12), image16);
    EXPECT_EQ(GetU32(file, secondEntry + 8), 2216u);
    EXPECT_EQ(GetU32(file, secondEntry + 12), image256);
    EXPECT_EQ(file[image16 + 14], 4);
    EXPECT_EQ(file[image256 + 14], 8);
}

TEST(IconFile, ProgramCarriesTheFileBytesUnderId101)
{
    const Bytes file = RealIconFile();
    const PlatformResource* found = nullptr;
    // The table ends with an entry whose id is 0, so 0 cannot serve as a resource's number.
    for (const PlatformResource* r = platformResources; r->id != 0; ++r) {
        if (r->id == 101) {
            found = r;
        }
    }
    ASSERT_NE(found, nullptr);
    // The sizes must agree before the comparison below, or memcmp could read past the shorter
    // block.
    ASSERT_EQ(found->size, file.size());
    EXPECT_EQ(std::memcmp(found->bytes, file.data(), file.size()), 0);
}

TEST(IconFile, DecodesToThe256ColourPictureWithTheSameOutlineAsThe16ColourOne)
{
    Decoded best;
    ASSERT_TRUE(Decode(RealIconFile(), &best));
    ASSERT_EQ(best.width, 32);
    ASSERT_EQ(best.height, 32);

    // The same file listing only its 16-colour image.
    Bytes only16 = RealIconFile();
    // Only the count changes; the second entry and its image stay in the file as bytes that no
    // listed entry refers to.
    SetU16(only16, 4, 1);
    Decoded fallback;
    ASSERT_TRUE(Decode(only16, &fallback));

    EXPECT_GT(OpaqueColours(best).size(), 16u) << "the 256-colour image was not the one chosen";
    // This bound holds for any picture from a 16-entry palette, so together with the line above it
    // shows that the two decodes used different images.
    EXPECT_LE(OpaqueColours(fallback).size(), 16u);
    int opaque = 0;
    for (int i = 0; i < 32 * 32; ++i) {
        ASSERT_TRUE(best.pixels[i].a == 0 || best.pixels[i].a == 255);
        EXPECT_EQ(best.pixels[i].a, fallback.pixels[i].a) << "pixel " << i;
        // The comparison adds 1 for each opaque pixel; the sum must end between 205 and 818 of
        // 1024.
        opaque += best.pixels[i].a != 0;
    }
    // A shell, not an empty or a full square.
    EXPECT_GT(opaque, 32 * 32 / 5);
    EXPECT_LT(opaque, 32 * 32 * 4 / 5);
    EXPECT_EQ(best.At(0, 0).a, 0);
    EXPECT_EQ(best.At(31, 31).a, 0);
}

TEST(IconFile, EveryPixelComesOutWhereTheFormatPutsIt)
{
    // Widths that are no multiple of 8 or 32 exercise the row padding;
    // heights above 1 the bottom-up row order.
    const std::vector<Picture> cases = {
        {9, 3, 1}, {9, 3, 4}, {9, 3, 8}, {32, 32, 4}, {33, 2, 8}, {1, 1, 8},
    };
    for (const Picture& p : cases) {
        SCOPED_TRACE(testing::Message()
                     << p.width << "x" << p.height << " at " << p.bits << " bits");
        Decoded d;
        // Encoding and decoding are separate code, so a padding slip in one shows up: a 9-pixel
        // row at 4 bits fills 5 bytes and is stored in 8.
        ASSERT_TRUE(Decode(EncodeFile({p}), &d));
        ASSERT_EQ(d.width, p.width);
        ASSERT_EQ(d.height, p.height);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                // ASSERT ends the test at the first wrong pixel, since one misplaced row would
                // otherwise be reported for nearly every pixel after it.
                ASSERT_EQ(d.At(x, y), p.Expected(x, y)) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(IconFile, ChoosesTheMostColoursThenTheMostPixelsWhereverTheImageSits)
{
    struct Case {
        std::vector<Picture> pictures;
        Picture chosen;
    };
    const std::vector<Case> cases = {
        {{{32, 32, 4}, {16, 16, 8}}, {16, 16, 8}},
        {{{16, 16, 8}, {32, 32, 4}}, {16, 16, 8}},
        {{{16, 16, 4}, {32, 32, 4}, {24, 24, 4}}, {32, 32, 4}},
        {{{48, 48, 1}, {16, 16, 4}}, {16, 16, 4}},
    };
    // In the third case all depths are equal and the largest picture sits in the middle, so taking
    // simply the first or the last would fail.
    for (const Case& c : cases) {
        Decoded d;
        ASSERT_TRUE(Decode(EncodeFile(c.pictures), &d));
        EXPECT_EQ(d.width, c.chosen.width);
        // The index pattern depends on the palette size: it tells the depth apart.
        EXPECT_EQ(d.At(c.chosen.width - 1, 1), c.chosen.Expected(c.chosen.width - 1, 1));
    }
}

TEST(IconFile, EveryTruncationIsRefused)
{
    const Bytes file = RealIconFile();
    // Length 0 is included, where the vector's data pointer may be null.
    for (size_t length = 0; length < file.size(); ++length) {
        const Bytes cut(file.begin(), file.begin() + length);
        SDL_Surface* surface = sdl_backend::DecodeIconFile(cut.data(), cut.size());
        EXPECT_EQ(surface, nullptr) << "cut at " << length;
        // SDL ignores a null surface, so this does nothing when the check passes and prevents a
        // leak when it fails.
        SDL_FreeSurface(surface);
    }
    // A null pointer must be refused even when the stated size is not zero.
    EXPECT_EQ(sdl_backend::DecodeIconFile(nullptr, 100), nullptr);
}

TEST(IconFile, DamagedDirectoriesAndImagesGiveNoIconOrTheOtherImage)
{
    // The outcome is none when the directory itself is unusable or no listed image can be decoded;
    // otherwise the intact 16-colour image stands in for the damaged one.
    enum Outcome { none, the16ColourImage };
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"no images", [](Bytes& f) { SetU16(f, 4, 0); }, none},
        {"more images than entries", [](Bytes& f) { SetU16(f, 4, 200); }, none},
        {"a cursor file", [](Bytes& f) { SetU16(f, 2, 2); }, none},
        {"reserved field set", [](Bytes& f) { SetU16(f, 0, 1); }, none},
        {"image past the end", [](Bytes& f) { SetU32(f, secondEntry + 12, image256 + 1); }, none},
        {"offset that wraps", [](Bytes& f) { SetU32(f, secondEntry + 12, 0xFFFFFFF0u); }, none},
        {"size that wraps", [](Bytes& f) { SetU32(f, firstEntry + 8, 0xFFFFFFFFu); }, none},
        // A damaged best image is skipped for the next best one.
        {"too few bytes for the bitmap", [](Bytes& f) { SetU32(f, secondEntry + 8, 2000); },
         the16ColourImage},
        {"height not doubled", [](Bytes& f) { SetU32(f, image256 + 8, 32); }, the16ColourImage},
        {"width unlike the directory's", [](Bytes& f) { f[secondEntry] = 16; }, the16ColourImage},
        {"compressed", [](Bytes& f) { SetU32(f, image256 + 16, 1); }, the16ColourImage},
        {"two planes", [](Bytes& f) { SetU16(f, image256 + 12, 2); }, the16ColourImage},
        {"24 bits", [](Bytes& f) { SetU16(f, image256 + 14, 24); }, the16ColourImage},
        {"header size beyond the image", [](Bytes& f) { SetU32(f, image256, 5000); },
         the16ColourImage},
        {"more colours than the depth has", [](Bytes& f) { SetU32(f, image256 + 32, 257); },
         the16ColourImage},
        {"both images damaged",
         [](Bytes& f) {
             // Offset 16 of a bitmap header is its compression field. Setting it in both headers
             // leaves no image to fall back on.
             SetU32(f, image16 + 16, 1);
             SetU32(f, image256 + 16, 1);
         },
         none},
        // Two colours listed, but the pixels use more: an index with no colour.
        {"pixels past the palette",
         [](Bytes& f) {
             SetU32(f, image16 + 32, 2);
             // Listing one image keeps the undamaged 256-colour picture from being chosen, which
             // would hide the palette fault.
             SetU16(f, 4, 1);
         },
         none},
    };
    Bytes only16 = RealIconFile();
    SetU16(only16, 4, 1);
    Decoded expected16;
    // The reference is the decoder's own output for the 16-colour image, so the cases below prove
    // which image was chosen, not that its pixels are right.
    ASSERT_TRUE(Decode(only16, &expected16));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = RealIconFile();
        c.damage(file);
        Decoded d;
        const bool decoded = Decode(file, &d);
        if (c.outcome == none) {
            EXPECT_FALSE(decoded);
        } else {
            ASSERT_TRUE(decoded);
            // Equal outlines would not tell the two images apart, so the colours are compared too.
            EXPECT_EQ(d.pixels, expected16.pixels);
        }
    }
}

TEST(IconFile, AnyOneDamagedHeaderByteGivesNoIconOrA32x32One)
{
    const Bytes file = RealIconFile();
    const std::vector<size_t> headers = {image16, image256};
    std::vector<size_t> positions;
    for (size_t i = 0; i < 38; ++i) {
        positions.push_back(i);
    }
    for (size_t header : headers) {
        for (size_t i = 0; i < 40; ++i) {
            positions.push_back(header + i);
        }
    }
    // Damage to one image's header may leave the other to be used, and both are 32 x 32, so the
    // size check holds whichever is chosen.
    for (size_t at : positions) {
        for (BYTE value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            Bytes damaged = file;
            damaged[at] = value;
            Decoded d;
            if (Decode(damaged, &d)) {
                EXPECT_EQ(d.width, 32) << "byte " << at << " = " << (int)value;
                EXPECT_EQ(d.height, 32) << "byte " << at << " = " << (int)value;
            }
        }
    }
}

TEST(LoadIcon, FindsTheProgramIconByIdOnce)
{
    PlatformModule module = {0};
    // MAKEINTRESOURCEA carries the number in the pointer argument itself, so 101 is an ID here and
    // not the address of a name.
    const HICON icon = LoadIconA(&module, MAKEINTRESOURCEA(101));
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->image, nullptr);
    EXPECT_EQ(icon->image->w, 32);
    EXPECT_EQ(icon->image->h, 32);
    EXPECT_EQ(icon->image->format->format, (Uint32)SDL_PIXELFORMAT_RGBA32);
    // The same handle must come back, so callers share one icon; the test therefore does not free
    // it.
    EXPECT_EQ(LoadIconA(&module, MAKEINTRESOURCEA(101)), icon) << "decoded again";

    EXPECT_EQ(LoadIconA(&module, MAKEINTRESOURCEA(102)), nullptr);
    // A resource asked for by name is not found, as the table is keyed by number.
    EXPECT_EQ(LoadIconA(&module, "SHELL"), nullptr);
    // No instance means the system's icons, which this platform has none of.
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(101)), nullptr);
}
