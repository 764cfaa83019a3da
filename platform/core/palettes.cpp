// Logical palettes, as GDI keeps them: made with their entries, selected into
// a device context, realized there. No backend's pixel format needs one (none
// sets PFD_NEED_PALETTE), so realizing maps every entry and changes nothing
// on the screen.
#include <memory>

#include "platform/core/core_state.h"

namespace win32_core {

static bool IsPalette(HPALETTE palette)
{
    for (const auto& known : core.palettes) {
        if (known.get() == palette) {
            return true;
        }
    }
    return false;
}

const std::vector<PALETTEENTRY>* PaletteEntries(HPALETTE palette)
{
    return IsPalette(palette) ? &palette->entries : nullptr;
}

void ResetPalettes()
{
    core.palettes.clear();
}

} // namespace win32_core

using namespace win32_core;

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette)
{
    if (palette == nullptr || palette->palNumEntries == 0) {
        return nullptr;
    }
    auto made = std::make_unique<PlatformPalette>();
    made->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    core.palettes.push_back(std::move(made));
    return core.palettes.back().get();
}

HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground)
{
    (void)forceBackground; // no palette is realized against another
    PlatformWindow* window = WindowOfDC(dc);
    if (window == nullptr || !IsPalette(palette)) {
        return nullptr;
    }
    const HPALETTE previous = window->dc.palette;
    window->dc.palette = palette;
    return previous;
}

UINT WINAPI RealizePalette(HDC dc)
{
    PlatformWindow* window = WindowOfDC(dc);
    if (window == nullptr || !IsPalette(window->dc.palette)) {
        return 0;
    }
    return (UINT)window->dc.palette->entries.size(); // every entry maps
}

BOOL WINAPI UnrealizeObject(HGDIOBJ object)
{
    return IsPalette((HPALETTE)object) ? TRUE : FALSE;
}
