// Icon resources: the program's icons, converted into RGBA pixels when it is
// built (resources/generator/), as the surfaces SDL sets as window icons.
#include "platform/sdl/backend.h"

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name)
{
    // Icons are made once and, like Windows' shared icons, kept for the life
    // of the process.
    auto& loaded = sdl_backend::backend.icons;

    if (instance == nullptr || !IS_INTRESOURCE(name)) {
        return nullptr; // no system icons; the program names its icons by number
    }
    const WORD id = LOWORD(name);
    for (const auto& icon : loaded) {
        if (icon.first == id) {
            return icon.second;
        }
    }
    for (const PlatformResource* resource = platformResources; resource->id != 0; ++resource) {
        if (resource->id != id) {
            continue;
        }
        // A surface over the table's pixels, which SDL only reads from an icon.
        SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<BYTE*>(resource->rgba), resource->width, resource->height, 32,
            4 * resource->width, SDL_PIXELFORMAT_RGBA32);
        if (image == nullptr) {
            return nullptr;
        }
        PlatformIcon* icon = new PlatformIcon{image};
        loaded.emplace_back(id, icon);
        return icon;
    }
    return nullptr;
}
