// The picture the icon is made from: the built-in shell drawn by the program's
// RenderFrame, with its lights and material, on a window of the platform
// layer, and read back from its GL buffers.
#pragma once

#include "tools/icon/picture.h"

// Side of the window drawn: 64 samples a side per pixel of a 32x32 icon.
constexpr int renderSize = 2048;

// The viewer's frame at the icon's orientation, as colour and coverage (from
// the depth buffer); false, with the reason on standard error, when it cannot
// be read back.
bool CaptureShell(Samples* samples);
