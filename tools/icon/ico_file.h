// Writing .ico files: the icon generator's output, and the made-up and
// damaged files the tests feed the build's reader (resources/generator/).
//
// An .ico file is a directory (ICONDIR, then one 16-byte ICONDIRENTRY per
// image) followed by the images. Each image here is a DIB: a 40-byte
// BITMAPINFOHEADER whose height counts the colour bitmap and the mask, the
// palette, the colour (XOR) bitmap and the AND mask, both bottom row first
// with rows padded to 4 bytes and the leftmost pixel in the highest bits. A
// mask bit of 1 is a transparent pixel.
#pragma once

#include <cstdint>
#include <vector>

struct IcoColour {
    uint8_t red, green, blue;
};

// One paletted image.
struct IcoImage {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;           // 1, 4 or 8
    std::vector<IcoColour> palette; // up to 2^bitsPerPixel entries; the table is filled with black
    std::vector<int> indices;       // width x height, top row first
    std::vector<bool> transparent;  // width x height, top row first
};

// The image as it sits in an .ico file or an RT_ICON resource.
std::vector<uint8_t> EncodeIcoImage(const IcoImage& image);

// A whole .ico file holding the images in the order given.
std::vector<uint8_t> EncodeIcoFile(const std::vector<IcoImage>& images);
