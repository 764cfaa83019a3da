// LoadIconA on the program's resource table: the icon the build converted,
// by id and once.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/sdl/backend.h"
#include "resources/generator/ico_reader.h"

namespace {

// The picture the build was to take from the program's icon file.
IconPicture ExpectedPicture()
{
    std::ifstream file(SHELL_VIEWER_ICON_FILE, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>()};
    return ChooseIconPicture(bytes);
}

TEST(LoadIcon, ProgramCarriesTheChosenPictureOfItsIconFileUnderId101)
{
    const IconPicture expected = ExpectedPicture();
    const PlatformResource* found = nullptr;
    for (const PlatformResource* r = platformResources; r->id != 0; ++r) {
        if (r->id == 101) {
            found = r;
        }
    }
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->width, 32);
    ASSERT_EQ(found->height, 32);
    ASSERT_EQ(expected.rgba.size(), 32u * 32 * 4);
    EXPECT_EQ(std::memcmp(found->rgba, expected.rgba.data(), expected.rgba.size()), 0);
}

TEST(LoadIcon, FindsTheProgramIconByIdOnce)
{
    PlatformModule module = {0};
    const HICON icon = LoadIconA(&module, MAKEINTRESOURCEA(101));
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->image, nullptr);
    EXPECT_EQ(icon->image->w, 32);
    EXPECT_EQ(icon->image->h, 32);
    EXPECT_EQ(icon->image->format->format, (Uint32)SDL_PIXELFORMAT_RGBA32);
    const IconPicture expected = ExpectedPicture();
    for (int y = 0; y < 32; ++y) {
        const BYTE* row = (const BYTE*)icon->image->pixels + y * icon->image->pitch;
        ASSERT_EQ(std::memcmp(row, &expected.rgba[4 * 32 * y], 4 * 32), 0) << "row " << y;
    }
    EXPECT_EQ(LoadIconA(&module, MAKEINTRESOURCEA(101)), icon) << "made again";

    EXPECT_EQ(LoadIconA(&module, MAKEINTRESOURCEA(102)), nullptr);
    EXPECT_EQ(LoadIconA(&module, "SHELL"), nullptr);
    // No instance means the system's icons, which this platform has none of.
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(101)), nullptr);
}

} // namespace
