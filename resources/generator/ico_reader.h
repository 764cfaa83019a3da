// Reading an icon file (.ico) at build time: the image the platform layer's
// LoadIconA gives the window, as RGBA pixels.
//
// An .ico file is a directory (ICONDIR, then one 16-byte ICONDIRENTRY per
// image) followed by the images. Each image here is a DIB: a BITMAPINFOHEADER
// whose height counts the colour bitmap and the mask, a palette, the colour
// bitmap, then a 1-bit AND mask (1 = transparent), both bottom row first with
// rows padded to 4 bytes. Paletted images of 1, 4 and 8 bits are read.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

struct IconPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width x height x (red, green, blue, alpha), top row first
};

// What is wrong with a file, in words for the person building.
struct IcoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The image with the most colours, then the most pixels. Every image must be
// one this reader takes, and whole: the same file is the Windows build's
// icon, where a damaged image would be a broken icon too. Throws IcoError.
IconPicture ChooseIconPicture(std::span<const uint8_t> file);
