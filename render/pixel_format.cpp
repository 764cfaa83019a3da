/*
 * Gives a device context its OpenGL pixel format and, where that format needs one, a logical
 * palette. ConfigurePixelFormat must run first, because BuildColorPalette reads back the format
 * that was set. Failure to get a format ends the process, while failure to build a palette just
 * returns. The palette is kept in viewerState.colorPalette.
 */
#include "render/pixel_format.h"

#include <cstddef>
#include <cstdlib>

#include "render/error_box.h"
#include "render/palette_ramp.h"
#include "state/viewer_state.h"

// palNumEntries is a WORD: a logical palette has fewer than 2^16 entries.
// (Palette displays have 8 bits or fewer.)
static const unsigned largestPaletteBits = 15;

void ConfigurePixelFormat(HDC dc)
{
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = (WORD)sizeof(request);
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 8;
    request.cDepthBits = 16;
    request.iLayerType = PFD_MAIN_PLANE;

    const int format = ChoosePixelFormat(dc, &request);
    if (format == 0) {
        ExitWithErrorBox(dc, "ChoosePixelFormat failed\n");
    }
    if (SetPixelFormat(dc, format, &request) != TRUE) {
        ExitWithErrorBox(dc, "SetPixelFormat failed");
    }
}

void BuildColorPalette(HDC dc)
{
    PIXELFORMATDESCRIPTOR described = {};
    DescribePixelFormat(dc, GetPixelFormat(dc), sizeof(described), &described);

    if ((described.dwFlags & PFD_NEED_PALETTE) == 0 &&
        described.iPixelType != PFD_TYPE_COLORINDEX) {
        return;
    }
    if (described.cColorBits > largestPaletteBits) {
        return;
    }

    const unsigned count = 1u << described.cColorBits;
    // LOGPALETTE declares a single entry in place, so the size is counted from where the entries
    // begin: 8 colour bits give 256 entries of 4 bytes after a 4-byte header, 1028 bytes in all.
    const size_t bytes = offsetof(LOGPALETTE, palPalEntry) + count * sizeof(PALETTEENTRY);
    LOGPALETTE* buffer = (LOGPALETTE*)std::malloc(bytes);
    if (buffer == nullptr) {
        return;
    }
    buffer->palVersion = 0x300;
    buffer->palNumEntries = (WORD)count;
    FillPaletteRamp(buffer->palPalEntry, count, &described);

    viewerState.colorPalette = CreatePalette(buffer);
    std::free(buffer);

    if (viewerState.colorPalette != nullptr) {
        SelectPalette(dc, viewerState.colorPalette, FALSE);
        RealizePalette(dc);
    }
}
