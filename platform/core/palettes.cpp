// Palettes. Every backend's pixel formats are true colour, never
// PFD_NEED_PALETTE: the program makes a palette only for a format that needs
// one, so there are none, and the calls that take one have none to take.
#include "platform/platform.h"

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette)
{
    (void)palette;
    return nullptr;
}

HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground)
{
    (void)dc, (void)palette, (void)forceBackground;
    return nullptr;
}

UINT WINAPI RealizePalette(HDC dc)
{
    (void)dc;
    return 0; // no entries mapped
}

BOOL WINAPI UnrealizeObject(HGDIOBJ object)
{
    (void)object;
    return FALSE;
}
