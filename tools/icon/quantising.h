// Colours of the icon images: palettes and which entry each pixel gets.
#pragma once

#include <array>
#include <vector>

#include "tools/icon/picture.h"

// The standard 16 colours of 4-bit icons, in their usual order.
extern const std::array<Rgb, 16> vgaPalette;

// The index of the palette entry nearest to (r, g, b), as the eye weighs the
// channels.
int Nearest(const std::vector<Rgb>& palette, double r, double g, double b);

// Palette indices for the opaque pixels of picture (0 for the others), with
// part of each pixel's error passed on to its opaque neighbours.
std::vector<int> Dither(const Picture& picture, const std::vector<bool>& opaque,
                        const std::vector<Rgb>& palette);

// A palette of `count` entries for the colours, by median cut.
std::vector<Rgb> MedianCutPalette(std::vector<Rgb> colours, int count);
