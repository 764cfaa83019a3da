// The program's icons, and main(): the page's start calls the program's
// WinMain, as the C runtime's start-up does on Windows, and ends the program
// with what WinMain returns.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <memory>

#include "platform/web/backend.h"

// clang-format off
EM_JS(void, JsSetPageIcon, (const unsigned char* rgba, int width, int height), {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const pixels = new ImageData(
        new Uint8ClampedArray(HEAPU8.slice(rgba, rgba + 4 * width * height)), width, height);
    canvas.getContext("2d").putImageData(pixels, 0, 0);
    let link = document.querySelector("link[rel=icon]");
    if (!link) {
        link = document.createElement("link");
        link.rel = "icon";
        document.head.appendChild(link);
    }
    link.href = canvas.toDataURL("image/png");
});
// clang-format on

// The program's own icons by number, converted to RGBA pixels when it is built;
// the first loaded is the page's icon.
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (instance == nullptr || !IS_INTRESOURCE(name)) return nullptr;
    const WORD id = LOWORD(name);
    auto& icons = web_backend::backend.icons;
    for (const auto& icon : icons) {
        if (icon->resourceId == id) return icon.get();
    }
    for (const PlatformResource* resource = platformResources; resource->id != 0; ++resource) {
        if (resource->id != id) continue;
        if (icons.empty()) JsSetPageIcon(resource->rgba, resource->width, resource->height);
        icons.push_back(std::make_unique<PlatformIcon>(PlatformIcon{id}));
        return icons.back().get();
    }
    return nullptr;
}

int main()
{
    char commandLine[] = "";
    const int code = WinMain(win32_core::ProgramModule(), nullptr, commandLine, SW_SHOWNORMAL);
    // The page learns the end from the runtime's exit, also when the program
    // ends by exit() itself (after the Error box).
    std::exit(code);
}
