// The mouse capture: while a window holds it, every move of the pointer
// reaches that window, outside it too.
//
// SDL does not always deliver those moves. SDL 3 (also where it serves the
// SDL 2 API) drops a move outside a window that it does not count as
// capturing at that moment, and it stops counting it so whenever its own
// idea of the capture is renewed while the pointer is outside: its mouse
// focus is gone then, and the renewal captures "the focused window", none.
// The pointer itself stays grabbed by the window (the button holds it), so
// the X server still knows where it is. While a window holds the capture the
// queue therefore asks the server, after each round of events, where the
// pointer is relative to that window, and posts the move that SDL did not.
// Nothing of this runs while no window holds the capture.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl/backend.h"

namespace sdl_backend {

HWND CaptureWindow()
{
    return IsWindow(backend.captureWindow) ? backend.captureWindow : nullptr;
}

void NotePointerMessage(HWND window, int x, int y)
{
    backend.pointerWindow = window;
    backend.pointer = POINT{x, y};
}

bool RepeatsCapturedPointer(HWND window, int x, int y)
{
    return window != nullptr && window == CaptureWindow() && window == backend.pointerWindow &&
           backend.pointer.x == x && backend.pointer.y == y;
}

POINT CapturedPointerFor(HWND window, POINT given)
{
    if (window != nullptr && window == CaptureWindow() && window == backend.pointerWindow) {
        return backend.pointer;
    }
    return given;
}

int CapturedPointerWaitMilliseconds()
{
    // Short enough that a dropped move is followed before the next frame
    // would have shown it.
    constexpr int followInterval = 10;
    return CaptureWindow() != nullptr ? followInterval : -1;
}

bool QueryCapturedPointer(POINT* pointer)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const HWND window = CaptureWindow();
    if (window == nullptr || window->sdl == nullptr) {
        return false;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window->sdl, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false; // Wayland tells no client where the pointer is outside it
    }
    // On SDL's own connection: the reply comes after every event the server
    // sent before it, which the next pump then hands over in order.
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY,
                       &x, &y, &buttons)) {
        return false; // on another screen: no position relative to the window
    }
    *pointer = POINT{x, y};
    return true;
#else
    (void)pointer;
    return false;
#endif
}

void FollowCapturedPointer(POINT pointer)
{
    const HWND window = CaptureWindow();
    if (window == nullptr || RepeatsCapturedPointer(window, pointer.x, pointer.y)) {
        return;
    }
    PostToWindow(window, WM_MOUSEMOVE, MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr)),
                 MAKELPARAM(pointer.x, pointer.y));
    NotePointerMessage(window, pointer.x, pointer.y);
}

} // namespace sdl_backend

using namespace sdl_backend;

HWND WINAPI SetCapture(HWND window)
{
    const HWND previous = backend.captureWindow;
    if (!IsWindow(window)) {
        return previous;
    }
    backend.captureWindow = window;
    // Moves and the release keep coming while the pointer is outside.
    SDL_CaptureMouse(SDL_TRUE);
    return previous;
}

BOOL WINAPI ReleaseCapture(void)
{
    if (backend.captureWindow != nullptr) {
        backend.captureWindow = nullptr;
        SDL_CaptureMouse(SDL_FALSE);
    }
    return TRUE;
}
