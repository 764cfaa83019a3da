#include "render/palette_ramp.h"

BYTE PaletteRampComponent(unsigned index, unsigned bits, unsigned shift)
{
    // Colour-index formats may report no bits for a component; shifts and
    // widths past the index's width select nothing.
    if (bits == 0 || bits >= 32 || shift >= 32) {
        return 0;
    }
    const unsigned mask = (1u << bits) - 1u;
    return (BYTE)((unsigned long long)((index >> shift) & mask) * 255u / mask);
}

void FillPaletteRamp(PALETTEENTRY* entries, unsigned count, const PIXELFORMATDESCRIPTOR* format)
{
    for (unsigned i = 0; i < count; ++i) {
        entries[i].peRed = PaletteRampComponent(i, format->cRedBits, format->cRedShift);
        entries[i].peGreen = PaletteRampComponent(i, format->cGreenBits, format->cGreenShift);
        entries[i].peBlue = PaletteRampComponent(i, format->cBlueBits, format->cBlueShift);
        entries[i].peFlags = 0;
    }
}
