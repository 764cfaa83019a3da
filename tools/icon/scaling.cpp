/*
 * Fits a square around the covered samples and reduces it to the icon's pixels by box averaging.
 * One pass finds the bounds, from which the square's origin and the samples per pixel follow; a
 * second pass gathers the samples of each output pixel. Colour and coverage are averaged
 * separately, so the background does not tint the shell's edge.
 */
#include "tools/icon/scaling.h"

#include <algorithm>
#include <cmath>

Picture ScaleDown(const Samples& samples, int size, double marginPixels)
{
    const int width = samples.size; // the samples are a square
    const std::vector<Rgb>& colour = samples.colour;
    const std::vector<bool>& covered = samples.covered;
    // Inverted bounds, so the first covered sample sets all four. If none is covered, the sample
    // loops below stay empty and the picture remains fully transparent.
    int left = width, top = width, right = -1, bottom = -1;
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            if (covered[y * width + x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    const double extent = std::max(right - left + 1, bottom - top + 1);
    // The size must exceed twice the margin. An extent of 1500 at size 32 with margin 1 gives a
    // side of 1600, or 50 samples per pixel.
    const double side = extent * size / (size - 2.0 * marginPixels);
    const double originX = (left + right + 1) / 2.0 - side / 2.0;
    const double originY = (top + bottom + 1) / 2.0 - side / 2.0;
    const double step = side / size;

    Picture picture;
    picture.size = size;
    picture.colour.assign(size * size, {0, 0, 0});
    picture.coverage.assign(size * size, 0.0);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Samples whose centres lie in the pixel's square.
            const int x0 = (int)std::ceil(originX + px * step - 0.5);
            // The same expression as the next pixel's start, so adjoining pixels neither share nor
            // skip a sample.
            const int x1 = (int)std::ceil(originX + (px + 1) * step - 0.5);
            const int y0 = (int)std::ceil(originY + py * step - 0.5);
            const int y1 = (int)std::ceil(originY + (py + 1) * step - 0.5);
            long total = 0, hits = 0;
            double r = 0, g = 0, b = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    ++total;
                    // The square may reach beyond the frame; such samples count as uncovered.
                    if (x < 0 || y < 0 || x >= width || y >= width || !covered[y * width + x]) {
                        continue;
                    }
                    const Rgb& c = colour[y * width + x];
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++hits;
                }
            }
            // With 625 hits out of 2500, coverage is 0.25 while the colour is the mean of those
            // 625 alone.
            if (hits > 0) {
                picture.colour[py * size + px] = {(int)std::lround(r / hits),
                                                  (int)std::lround(g / hits),
                                                  (int)std::lround(b / hits)};
                picture.coverage[py * size + px] = (double)hits / total;
            }
        }
    }
    return picture;
}
