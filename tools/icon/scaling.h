// Scaling the rendered frame down to icon sizes.
#pragma once

#include "tools/icon/picture.h"

// Scales the square around the covered samples down to size x size pixels,
// leaving marginPixels clear on each side: each pixel averages the covered
// samples inside it; its coverage is their share.
Picture ScaleDown(const Samples& samples, int size, double marginPixels);
