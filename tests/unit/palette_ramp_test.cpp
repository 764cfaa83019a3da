/*
 * Checks how palette indices become colours: each component's bits are cut out of the index by
 * width and shift, then stretched to 0..255. Layout builds the pixel format that FillPaletteRamp
 * reads to fill a whole table, while the last test calls PaletteRampComponent directly with
 * extreme arguments.
 */
#include <gtest/gtest.h>

#include "render/palette_ramp.h"

namespace {

// Fields not set here stay zero. A shift is the position of the component's lowest bit in the
// index.
PIXELFORMATDESCRIPTOR Layout(BYTE redBits, BYTE redShift, BYTE greenBits, BYTE greenShift,
                             BYTE blueBits, BYTE blueShift)
{
    PIXELFORMATDESCRIPTOR format = {};
    format.cColorBits = 8;
    format.cRedBits = redBits;
    format.cRedShift = redShift;
    format.cGreenBits = greenBits;
    format.cGreenShift = greenShift;
    format.cBlueBits = blueBits;
    format.cBlueShift = blueShift;
    return format;
}

TEST(PaletteRamp, ThreeThreeTwoLayoutGivesTheStretchedRamp)
{
    const PIXELFORMATDESCRIPTOR format = Layout(3, 0, 3, 3, 2, 6);
    PALETTEENTRY entries[256];
    for (PALETTEENTRY& entry : entries) {
        entry = {0xAA, 0xAA, 0xAA, 0xAA}; // every byte must be written
    }
    FillPaletteRamp(entries, 256, &format);

    struct Expected {
        int index;
        BYTE red, green, blue;
    };
    // With 3 red bits the largest value is 7, so index 1 gives 255 / 7 = 36 rounded. Index 64 has
    // blue 1 of 3, hence 85.
    const Expected cases[] = {
        {0, 0, 0, 0},   {1, 36, 0, 0},    {7, 255, 0, 0},   {8, 0, 36, 0},        {56, 0, 255, 0},
        {64, 0, 0, 85}, {128, 0, 0, 170}, {192, 0, 0, 255}, {255, 255, 255, 255},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(entries[c.index].peRed, c.red);
        EXPECT_EQ(entries[c.index].peGreen, c.green);
        EXPECT_EQ(entries[c.index].peBlue, c.blue);
    }
    for (const PALETTEENTRY& entry : entries) {
        EXPECT_EQ(entry.peFlags, 0);
    }
}

TEST(PaletteRamp, ComponentWithoutBitsIsZeroInsteadOfDividingByZero)
{
    // Colour-index formats may report no bits for a component.
    const PIXELFORMATDESCRIPTOR format = Layout(0, 0, 0, 0, 0, 0);
    PALETTEENTRY entries[256];
    FillPaletteRamp(entries, 256, &format);
    for (const PALETTEENTRY& entry : entries) {
        EXPECT_EQ(entry.peRed, 0);
        EXPECT_EQ(entry.peGreen, 0);
        EXPECT_EQ(entry.peBlue, 0);
    }
}

TEST(PaletteRamp, OutlandishWidthsAndShiftsStayDefined)
{
    // Widths and shifts past the index's width select nothing (and must not
    // shift by 32 or more, which is undefined).
    EXPECT_EQ(PaletteRampComponent(255, 32, 0), 0);
    EXPECT_EQ(PaletteRampComponent(255, 8, 32), 0);
    EXPECT_EQ(PaletteRampComponent(255, 255, 255), 0);
    // The 31 selected bits are all ones, so the result is full scale; multiplying them by 255 in
    // 32 bits would wrap.
    EXPECT_EQ(PaletteRampComponent(0xFFFFFFFFu, 31, 0), 255);
}

} // namespace
