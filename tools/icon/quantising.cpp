/*
 * Turns full-colour pixels into palette indices and builds palettes to index into. Dither walks
 * the picture once and asks Nearest for each opaque pixel's entry, and Nearest ranks entries by
 * the weighted Distance. MedianCutPalette works apart from that metric: it compares plain channel
 * ranges and returns averaged colours, which a caller can then match with Nearest. Inputs are left
 * unchanged, since the working values live in local copies.
 */
#include "tools/icon/quantising.h"

#include <algorithm>
#include <cmath>

const std::array<Rgb, 16> vgaPalette = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

namespace {

// The result stays squared, which is enough for ranking: a difference of 10 costs 300 in red, 400
// in green and 200 in blue.
double Distance(double r, double g, double b, const Rgb& c)
{
    // Weighted roughly as the eye weighs the channels.
    const double dr = r - c.r, dg = g - c.g, db = b - c.b;
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Half of the error is passed on: at full strength the pale shell comes out
// speckled with the palette's pure yellow; at half, dithering still marks the
// whorls' seams.
constexpr double ditherStrength = 0.5;

} // namespace

// The palette must hold at least one entry, because entry 0 is the starting candidate.
int Nearest(const std::vector<Rgb>& palette, double r, double g, double b)
{
    int best = 0;
    double bestDistance = Distance(r, g, b, palette[0]);
    for (int i = 1; i < (int)palette.size(); ++i) {
        const double d = Distance(r, g, b, palette[i]);
        // Strictly less, so on a tie or a duplicate colour the lowest index wins.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Floyd-Steinberg error diffusion over the opaque pixels only: what a
// transparent pixel would show never reaches its neighbours.
std::vector<int> Dither(const Picture& picture, const std::vector<bool>& opaque,
                        const std::vector<Rgb>& palette)
{
    const int n = picture.size;
    // Kept as doubles so that small error shares add up instead of being rounded away.
    std::vector<std::array<double, 3>> work(n * n);
    for (int i = 0; i < n * n; ++i) {
        const Rgb& c = picture.colour[i];
        work[i] = {(double)c.r, (double)c.g, (double)c.b};
    }
    std::vector<int> indices(n * n, 0);
    // Shares aimed past an edge or at a transparent pixel are dropped, not given to other
    // neighbours. Without the x tests, x - 1 or x + 1 would land in an adjacent row.
    auto spread = [&](int x, int y, const std::array<double, 3>& error, double share) {
        if (x < 0 || x >= n || y >= n || !opaque[y * n + x]) {
            return;
        }
        for (int k = 0; k < 3; ++k) {
            work[y * n + x][k] += error[k] * share;
        }
    };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (!opaque[y * n + x]) {
                continue;
            }
            std::array<double, 3> want = work[y * n + x];
            // Accumulated error can leave the channel range. Clamping before the match keeps
            // unreachable values from feeding ever larger errors onward: 250 plus 20 becomes 255,
            // which white matches with no error.
            for (double& v : want) {
                v = std::clamp(v, 0.0, 255.0);
            }
            const int index = Nearest(palette, want[0], want[1], want[2]);
            indices[y * n + x] = index;
            const Rgb& got = palette[index];
            // With the VGA palette, a grey of 170 maps to 192, so the halved error is -11 and the
            // right neighbour gets -11 * 7 / 16, about -4.8. The four targets come later in the
            // scan, so they are still undecided.
            const std::array<double, 3> error = {(want[0] - got.r) * ditherStrength,
                                                 (want[1] - got.g) * ditherStrength,
                                                 (want[2] - got.b) * ditherStrength};
            spread(x + 1, y, error, 7.0 / 16);
            spread(x - 1, y + 1, error, 3.0 / 16);
            spread(x, y + 1, error, 5.0 / 16);
            spread(x + 1, y + 1, error, 1.0 / 16);
        }
    }
    return indices;
}

// Median cut: splits the box of colours with the widest channel range at its
// median until there are `count` boxes; each box's mean is a palette entry.
std::vector<Rgb> MedianCutPalette(std::vector<Rgb> colours, int count)
{
    // A half-open range of colours. The boxes always partition the vector, so sorting inside one
    // leaves the others intact.
    struct Box {
        int begin, end;
    };
    std::vector<Box> boxes = {{0, (int)colours.size()}};
    auto channel = [](const Rgb& c, int k) { return k == 0 ? c.r : (k == 1 ? c.g : c.b); };
    auto widest = [&](const Box& box, int& range) {
        int best = 0;
        // Starting below zero lets a box of identical colours report range 0. Equal ranges keep
        // the earlier channel, in the order red, green, blue.
        range = -1;
        for (int k = 0; k < 3; ++k) {
            int lo = 255, hi = 0;
            for (int i = box.begin; i < box.end; ++i) {
                lo = std::min(lo, channel(colours[i], k));
                hi = std::max(hi, channel(colours[i], k));
            }
            if (hi - lo > range) {
                range = hi - lo;
                best = k;
            }
        }
        return best;
    };
    while ((int)boxes.size() < count) {
        int split = -1, splitChannel = 0, splitRange = 0;
        for (int i = 0; i < (int)boxes.size(); ++i) {
            int range = 0;
            const int k = widest(boxes[i], range);
            // A range of 0 never qualifies, so repeated copies of one colour are not split and the
            // palette can end up shorter than count.
            if (boxes[i].end - boxes[i].begin > 1 && range > splitRange) {
                split = i;
                splitChannel = k;
                splitRange = range;
            }
        }
        if (split < 0) {
            break; // every box holds one colour
        }
        Box box = boxes[split];
        std::sort(colours.begin() + box.begin, colours.begin() + box.end,
                  [&](const Rgb& a, const Rgb& b) {
                      return channel(a, splitChannel) < channel(b, splitChannel);
                  });
        // The cut is by position, not value: a box 0..5 becomes 0..2 and 2..5. With two or more
        // colours neither half is empty, but equal colours may fall on both sides.
        const int middle = (box.begin + box.end) / 2;
        boxes[split] = {box.begin, middle};
        boxes.push_back({middle, box.end});
    }
    std::vector<Rgb> palette;
    for (const Box& box : boxes) {
        double r = 0, g = 0, b = 0;
        for (int i = box.begin; i < box.end; ++i) {
            r += colours[i].r;
            g += colours[i].g;
            b += colours[i].b;
        }
        const double n = box.end - box.begin;
        palette.push_back(
            {(int)std::lround(r / n), (int)std::lround(g / n), (int)std::lround(b / n)});
    }
    // Orders entries from dark to light by channel sum, so the index says nothing about which box
    // an entry came from.
    std::sort(palette.begin(), palette.end(),
              [](const Rgb& a, const Rgb& b) { return a.r + a.g + a.b < b.r + b.g + b.b; });
    return palette;
}
