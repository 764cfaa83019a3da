// The build's .ico reader and the resource table's generator: the program's
// real icon, pictures of known pixels, and damaged files, which fail the build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/wait.h>

#include "resources/generator/ico_reader.h"
#include "tools/icon/ico_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks that an .ico file becomes one RGBA picture or is refused with a message, and that the
// generator program turns either outcome into an exit status, error text and output file. The
// bytes come from the real icon, damaged in a copy, or from Picture patterns that EncodeIcoFile
// writes; Decode passes them to ChooseIconPicture and hands back pixels or the IcoError text.
// Picture both feeds the encoder and predicts the result, so one formula judges the round trip.
// The fixed offsets fit the real file only, and the first test confirms them before others patch
// bytes there.
struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// A file that cannot be opened gives an empty vector rather than an error, so a wrong path first
// shows up as a failed size check or a refused decode.
Bytes ReadFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Bytes RealIconFile()
{
    return ReadFile(SHELL_VIEWER_ICON_FILE);
}

// Writes the low byte first, as .ico fields are stored: 200 becomes C8 00. Bits above the
// sixteenth are lost, and at + 1 must lie inside the vector, since nothing checks it.
void SetU16(Bytes& bytes, size_t at, unsigned value)
{
    bytes[at] = value & 0xFF;
    bytes[at + 1] = value >> 8;
}

void SetU32(Bytes& bytes, size_t at, uint32_t value)
{
    SetU16(bytes, at, value & 0xFFFF);
    SetU16(bytes, at + 2, value >> 16);
}

// The top byte is made unsigned before the shift, because a value of 128 or more moved up 24 bits
// would not fit a signed int.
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
    // Red wraps at 256 (entry 13 has red 260 - 256 = 4), but blue alone still tells all 256
    // entries apart, because 7 is odd and so 7 i mod 256 never repeats within them.
    IcoColour Entry(int i) const
    {
        return {(uint8_t)(20 * i), (uint8_t)(255 - 10 * i), (uint8_t)(7 * i)};
    }
    // The remainder ties the pattern to the depth: pixel (8, 2) gives 14, which stays 14 with 16
    // or 256 colours but becomes 0 with two.
    int Index(int x, int y) const { return (x + 3 * y) % colours(); }
    bool Transparent(int x, int y) const { return (x + y) % 4 == 0; }
    // A transparent pixel keeps its palette colour here and only its alpha is 0, so comparing with
    // this also requires the reader to keep the colour beneath the mask.
    Rgba Expected(int x, int y) const
    {
        const IcoColour c = Entry(Index(x, y));
        return {c.red, c.green, c.blue, (uint8_t)(Transparent(x, y) ? 0 : 255)};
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
        // Rows are appended from the top, the order in which Picture counts them; putting them
        // bottom-up in the file is left to EncodeIcoFile.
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
    Rgba At(int x, int y) const { return pixels[y * width + x]; }
};

// The chosen picture's pixels; false, with the message, when it is refused.
bool Decode(const Bytes& file, Decoded* out, std::string* refusal = nullptr)
{
    // Only IcoError counts as a refusal; another exception passes through and fails the calling
    // test. The call that can refuse comes before the first write to out, so a refused file leaves
    // out as it was.
    try {
        const IconPicture picture = ChooseIconPicture(file);
        out->width = picture.width;
        out->height = picture.height;
        out->pixels.clear();
        // The bound stops before an incomplete last pixel, and the count check after the loop then
        // reports a buffer that does not hold four bytes for each pixel.
        for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
            const uint8_t* p = &picture.rgba[i];
            out->pixels.push_back({p[0], p[1], p[2], p[3]});
        }
        EXPECT_EQ(out->pixels.size(), (size_t)picture.width * picture.height);
        return true;
    } catch (const IcoError& error) {
        if (refusal != nullptr) {
            *refusal = error.what();
        }
        return false;
    }
}

// Transparent pixels are left out because their colour is never seen and would inflate the count
// that tells the 16-colour image from the 256-colour one.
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
// A directory entry takes 16 bytes, so the second starts at 6 + 16 = 22 and the first image at 22
// + 16 = 38. The next image follows at 38 + 744 = 782.
const size_t secondEntry = 22;
const size_t image16 = 38;
const size_t image256 = 782;

} // namespace

TEST(IconFile, HoldsTwo32x32ImagesOf16And256ColoursOfTheStatedSizes)
{
    const Bytes file = RealIconFile();
    // The sizes follow from the format: 40 bytes of header, four per palette entry, the pixel rows
    // and a one-bit mask. That is 40 + 64 + 512 + 128 = 744 for 16 colours and 40 + 1024 + 1024 +
    // 128 = 2216 for 256.
    ASSERT_EQ(file.size(), 6u + 2 * 16 + 744 + 2216);
    EXPECT_EQ(GetU32(file, firstEntry + 8), 744u);
    EXPECT_EQ(GetU32(file, firstEntry + 12), image16);
    EXPECT_EQ(GetU32(file, secondEntry + 8), 2216u);
    EXPECT_EQ(GetU32(file, secondEntry + 12), image256);
    // Byte 14 of a bitmap header is the low half of its bits-per-pixel field.
    EXPECT_EQ(file[image16 + 14], 4);
    EXPECT_EQ(file[image256 + 14], 8);
}

TEST(IconFile, ChoosesThe256ColourPictureWithTheSameOutlineAsThe16ColourOne)
{
    Decoded best;
    ASSERT_TRUE(Decode(RealIconFile(), &best));
    ASSERT_EQ(best.width, 32);
    ASSERT_EQ(best.height, 32);

    // The same file listing only its 16-colour image.
    Bytes only16 = RealIconFile();
    // Lowering the count at offset 4 hides the second entry without moving anything, so the first
    // entry's offset of 38 still holds.
    SetU16(only16, 4, 1);
    Decoded fallback;
    ASSERT_TRUE(Decode(only16, &fallback));

    // A 16-colour palette cannot yield more than 16 distinct colours, so a larger count proves
    // which image was decoded.
    EXPECT_GT(OpaqueColours(best).size(), 16u) << "the 256-colour image was not the one chosen";
    EXPECT_LE(OpaqueColours(fallback).size(), 16u);
    int opaque = 0;
    for (int i = 0; i < 32 * 32; ++i) {
        ASSERT_TRUE(best.pixels[i].a == 0 || best.pixels[i].a == 255);
        EXPECT_EQ(best.pixels[i].a, fallback.pixels[i].a) << "pixel " << i;
        opaque += best.pixels[i].a != 0;
    }
    // A shell, not an empty or a full square.
    EXPECT_GT(opaque, 32 * 32 / 5);
    // With the line above, the opaque count must lie from 205 to 818 of the 1024 pixels, which
    // catches a mask that is ignored or inverted wholesale.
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
    // Rows are padded to four bytes: nine pixels need 2 bytes at 1 bit, 5 at 4 bits and 9 at 8
    // bits, stored as 4, 8 and 12. The 33-pixel picture needs a second four-byte group in its mask
    // as well.
    for (const Picture& p : cases) {
        SCOPED_TRACE(testing::Message()
                     << p.width << "x" << p.height << " at " << p.bits << " bits");
        Decoded d;
        ASSERT_TRUE(Decode(EncodeFile({p}), &d));
        ASSERT_EQ(d.width, p.width);
        ASSERT_EQ(d.height, p.height);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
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
    // The first two cases swap the file order of the same pictures. The last one shows depth
    // outranking area: 256 pixels in 16 colours win over 2304 in two.
    const std::vector<Case> cases = {
        {{{32, 32, 4}, {16, 16, 8}}, {16, 16, 8}},
        {{{16, 16, 8}, {32, 32, 4}}, {16, 16, 8}},
        {{{16, 16, 4}, {32, 32, 4}, {24, 24, 4}}, {32, 32, 4}},
        {{{48, 48, 1}, {16, 16, 4}}, {16, 16, 4}},
    };
    for (const Case& c : cases) {
        Decoded d;
        ASSERT_TRUE(Decode(EncodeFile(c.pictures), &d));
        // Width alone separates the sizes. The pixel check below adds the depth: at (15, 1) the
        // index is 18 with 256 colours but 2 with 16.
        EXPECT_EQ(d.width, c.chosen.width);
        // The index pattern depends on the palette size: it tells the depth apart.
        EXPECT_EQ(d.At(c.chosen.width - 1, 1), c.chosen.Expected(c.chosen.width - 1, 1));
    }
}

TEST(IconFile, EveryTruncationIsRefused)
{
    const Bytes file = RealIconFile();
    // The full length is left out because the whole file decodes. A cut at 1000 bytes still holds
    // the complete 16-colour image, yet it must be refused, since the directory also lists the one
    // that was cut.
    for (size_t length = 0; length < file.size(); ++length) {
        const Bytes cut(file.begin(), file.begin() + length);
        Decoded d;
        std::string refusal;
        EXPECT_FALSE(Decode(cut, &d, &refusal)) << "cut at " << length;
        EXPECT_NE(refusal, "") << "cut at " << length;
    }
}

// Each fault, and what the refusal says of it. A damaged image is refused
// even where another could serve: the file is the Windows build's icon too.
TEST(IconFile, DamagedDirectoriesAndImagesAreRefusedSayingWhy)
{
    struct Case {
        // A plain function pointer is enough because the lambdas capture nothing; each patches the
        // bytes it is given in place.
        void (*damage)(Bytes&);
        const char* said;
    };
    // The numbers sit just past a limit. A directory of 200 entries needs 6 + 200 * 16 = 3206
    // bytes of a 2998-byte file; offset 783 plus 2216 ends at 2999; 0xFFFFFFF0 plus 2216 would
    // wrap to 2200 in 32 bits and look valid. The bitmap header stores twice the picture's height,
    // to cover the mask, so writing 32 there means 16 rows and no longer matches the directory.
    const std::vector<Case> cases = {
        {[](Bytes& f) { SetU16(f, 4, 0); }, "the directory lists no image"},
        {[](Bytes& f) { SetU16(f, 4, 200); },
         "the directory of 200 images is longer than the 2998-byte file"},
        {[](Bytes& f) { SetU16(f, 2, 2); }, "no icon file"}, // a cursor file
        {[](Bytes& f) { SetU16(f, 0, 1); }, "no icon file"}, // reserved field set
        {[](Bytes& f) { SetU32(f, secondEntry + 12, image256 + 1); },
         "image 2 lies past the end of the file"},
        {[](Bytes& f) { SetU32(f, secondEntry + 12, 0xFFFFFFF0u); },
         "image 2 lies past the end of the file"}, // an offset that wraps
        {[](Bytes& f) { SetU32(f, firstEntry + 8, 0xFFFFFFFFu); },
         "image 1 lies past the end of the file"}, // a size that wraps
        {[](Bytes& f) { SetU32(f, secondEntry + 8, 2000); },
         "image 2 of 2: too short for its palette and bitmaps"},
        {[](Bytes& f) { SetU32(f, image256 + 8, 32); },
         "image 2 of 2: the bitmap's size is not the directory's 32x32"},
        {[](Bytes& f) { f[secondEntry] = 16; },
         "image 2 of 2: the bitmap's size is not the directory's 16x32"},
        {[](Bytes& f) { SetU32(f, image256 + 16, 1); },
         "image 2 of 2: not an uncompressed bitmap of one plane"},
        {[](Bytes& f) { SetU16(f, image256 + 12, 2); },
         "image 2 of 2: not an uncompressed bitmap of one plane"},
        {[](Bytes& f) { SetU16(f, image256 + 14, 24); },
         "image 2 of 2: 24 bits a pixel, where 1-, 4- and 8-bit palette images are read"},
        {[](Bytes& f) { SetU32(f, image256, 5000); },
         "image 2 of 2: a bitmap header of 5000 bytes"},
        {[](Bytes& f) { SetU32(f, image256 + 32, 257); },
         "image 2 of 2: 257 colours in a palette of 8 bits"},
        {[](Bytes& f) { SetU32(f, image16 + 16, 1); },
         "image 1 of 2: not an uncompressed bitmap of one plane"},
        // Two colours listed, but the pixels use more: an index with no colour.
        {[](Bytes& f) { SetU32(f, image16 + 32, 2); }, "image 1 of 2: pixel ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // Each case starts from a fresh copy, so its message can come only from its own damage.
        Bytes file = RealIconFile();
        c.damage(file);
        Decoded d;
        std::string refusal;
        EXPECT_FALSE(Decode(file, &d, &refusal));
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; the entry ending in "pixel (" thus leaves the coordinates open.
        EXPECT_EQ(refusal.rfind(c.said, 0), 0u) << "said: " << refusal;
    }
}

TEST(IconFile, AnyOneDamagedHeaderByteIsRefusedOrGivesA32x32Picture)
{
    const Bytes file = RealIconFile();
    const std::vector<size_t> headers = {image16, image256};
    std::vector<size_t> positions;
    // These 38 bytes are the file header and both entries; the loops below add the 40-byte header
    // of each bitmap, 118 positions in all.
    for (size_t i = 0; i < 38; ++i) {
        positions.push_back(i);
    }
    for (size_t header : headers) {
        for (size_t i = 0; i < 40; ++i) {
            positions.push_back(header + i);
        }
    }
    for (size_t at : positions) {
        // The values are the extremes of a byte and both sides of its sign bit. One may equal the
        // byte already there, which leaves the file intact, so a successful decode has to be
        // allowed.
        for (uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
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

// The generator as the build runs it: the table from the real icon, and for
// a fault, its status and one line naming the file and the fault, and no
// table that a later build could take for up to date.
TEST(ResourceTableGenerator, WritesTheTableOrFailsTheBuildSayingWhy)
{
    const std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / "resource-table-generator";
    // A failed ASSERT leaves the test before its final clean-up, so remains of an earlier run may
    // still be here.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Bytes truncated = RealIconFile();
    // The cut falls inside the second image, which spans 782 to 2998, and leaves the first one
    // whole.
    truncated.resize(2000);
    const std::filesystem::path damaged = dir / "damaged.ico";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the generator reads it.
    std::ofstream(damaged, std::ios::binary)
        .write((const char*)truncated.data(), (std::streamsize)truncated.size());
    const std::string real = SHELL_VIEWER_ICON_FILE;

    struct Case {
        // This text goes through the shell, hence the quotes that keep 'two words' a single
        // argument.
        std::string arguments;
        int status;
        std::string said; // the start of standard error
    };
    // Status 1 goes with a file that cannot be used and 2 with arguments that are wrong. The IDs 0
    // and 65536 lie just outside the non-zero 16-bit range.
    const std::vector<Case> cases = {
        {"viewer 101=" + real, 0, ""},
        {"viewer 101=" + damaged.string(), 1,
         "generate_resource_table: " + damaged.string() +
             ": image 2 lies past the end of the file\n"},
        {"viewer 101=" + (dir / "missing.ico").string(), 1,
         "generate_resource_table: " + (dir / "missing.ico").string() + ": cannot be read\n"},
        {"'two words' 101=" + real, 2, "generate_resource_table: the program's name is"},
        {"viewer 0=" + real, 2, "generate_resource_table: a resource is ID=FILE"},
        {"viewer 65536=" + real, 2, "generate_resource_table: a resource is ID=FILE"},
        {"viewer " + real, 2, "generate_resource_table: a resource is ID=FILE"},
    };
    const std::filesystem::path table = dir / "table.cpp";
    const std::filesystem::path errors = dir / "errors.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Without this, the table of an earlier successful case would make a later failure seem to
        // have written one.
        std::filesystem::remove(table);
        const std::string command = std::string(RESOURCE_TABLE_GENERATOR) + " " + table.string() +
                                    " " + c.arguments + " 2>" + errors.string();
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code; WEXITSTATUS means something only
        // once WIFEXITED holds.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        std::ifstream in(errors);
        const std::string said{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << "said: " << said;
        // The table must exist exactly when the run succeeded, and the .partial file must be gone
        // either way.
        EXPECT_EQ(std::filesystem::exists(table), c.status == 0);
        EXPECT_FALSE(std::filesystem::exists(table.string() + ".partial"));
        if (c.status == 0) {
            // The prefix test above accepts any text when the expected one is empty, so silence on
            // success needs its own check.
            EXPECT_EQ(said, "");
            std::ifstream source(table);
            std::stringstream text;
            text << source.rdbuf();
            EXPECT_NE(text.str().find("{101, 32, 32, icon101},"), std::string::npos);
            EXPECT_NE(text.str().find("platformProgramName[] = \"viewer\";"), std::string::npos);
        }
    }
    std::filesystem::remove_all(dir);
}
