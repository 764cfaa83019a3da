// Modal message boxes.
#include "platform/sdl/backend.h"

using namespace sdl_backend;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const std::string message = Cp1252ToUtf8(text);
    const std::string title = Cp1252ToUtf8(caption != nullptr ? caption : "Error");
    const Uint32 flags = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : 0;
    SDL_Window* parent = IsWindow(owner) ? owner->sdl : nullptr; // may not exist yet

    // One OK button that Enter and Esc both press; the call returns only
    // when the box is dismissed.
    if (SDL_ShowSimpleMessageBox(flags, title.c_str(), message.c_str(), parent) != 0) {
        // No box could be shown: the text still has to reach someone.
        SDL_Log("%s: %s", title.c_str(), message.c_str());
        return 0;
    }
    ActivateWindow(ActiveWindow());
    return IDOK;
}
