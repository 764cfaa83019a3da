// A window's X11 display and window, from SDL's system information.
#include "platform/sdl/x11_handles.h"

#include <SDL_syswm.h>

namespace sdl_backend {

X11Handles X11HandlesOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return {nullptr, 0};
    }
    return {info.info.x11.display, info.info.x11.window};
}

} // namespace sdl_backend
