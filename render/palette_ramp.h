#pragma once

#include "platform/platform.h"

// One colour component of palette entry `index`: the bits-wide field at
// `shift`, stretched to 0..255. A field of no bits gives 0.
BYTE PaletteRampComponent(unsigned index, unsigned bits, unsigned shift);

// Fills `count` entries with the RGB ramp of the format's colour layout.
void FillPaletteRamp(PALETTEENTRY* entries, unsigned count, const PIXELFORMATDESCRIPTOR* format);
