// The pictures the icon generator works on.
#pragma once

#include <vector>

struct Rgb {
    int r, g, b;
};

// The viewer's frame as rendered: one sample per window pixel, top row first,
// with its colour and whether the shell covers it.
struct Samples {
    int size = 0;
    std::vector<Rgb> colour;
    std::vector<bool> covered;
};

// A picture: top row first, straight (not premultiplied) colour, coverage 0..1.
struct Picture {
    int size = 0;
    std::vector<Rgb> colour;
    std::vector<double> coverage;
};
