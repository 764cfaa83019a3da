#pragma once

#include "platform/platform.h"

// Sets a double-buffered RGBA format with a depth buffer on dc, or reports
// the failure and ends the process with exit code 1.
void ConfigurePixelFormat(HDC dc);

// On palette displays, builds, selects and realizes an RGB ramp palette and
// keeps it in viewerState.colorPalette.
void BuildColorPalette(HDC dc);
