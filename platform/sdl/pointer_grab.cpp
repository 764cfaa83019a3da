// The pointer while a window holds the mouse capture: every move and the
// release of its button must reach that window, outside it too.
//
// SDL alone does not always keep that promise on X11. SDL 3 (also where it
// serves the SDL 2 API) ends the pointer grab each time it reads that the
// pointer has entered a window it does not count as capturing: when the
// pointer enters and a button is pressed at once, it reads the entry after the
// server has begun the grab that the press makes, and so ungrabs the drag that
// has just begun. The pointer then leaves the window ungrabbed: moves and the
// release outside go to other windows, and SDL hears of none of them. So the
// capture takes the pointer grab itself, on SDL's connection; SDL 2 grabs the
// same way, and the second grab of the same client changes nothing there. SDL
// 3 reads the grabbed button but not the moves (it takes moves through
// XInput 2 only), and a move can be lost in the instant before the grab too:
// while a window holds the capture the queue therefore asks the server, after
// each round of events, where the pointer is relative to that window, and
// posts the move that SDL did not. Nothing of this runs while no window holds
// the capture.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/core/backend_interface.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/x11_handles.h"

using namespace win32_core;

namespace sdl_backend {

int CapturedPointerWaitMilliseconds()
{
    // Short enough that a dropped move is followed before the next frame
    // would have shown it.
    constexpr int followInterval = 10;
    return CaptureWindow() != nullptr ? followInterval : -1;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// SDL's X connection and the window's X window; false off X11 (Wayland tells
// no client where the pointer is outside it, nor lets one grab it).
static bool X11WindowOf(HWND window, Display** display, Window* native)
{
    if (window == nullptr) {
        return false;
    }
    const X11Handles handles = X11HandlesOf(SdlWindowOf(window));
    *display = handles.display;
    *native = handles.window;
    return handles.display != nullptr;
}
#endif

bool QueryCapturedPointer(POINT* pointer)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    Window native = 0;
    if (!X11WindowOf(CaptureWindow(), &display, &native)) {
        return false;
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
    if (!XQueryPointer(display, native, &root, &child, &rootX, &rootY, &x, &y, &buttons)) {
        return false; // on another screen: no position relative to the window
    }
    *pointer = POINT{x, y};
    return true;
#else
    (void)pointer;
    return false;
#endif
}

// The pointer grab that keeps the button's release (and, where SDL reads them,
// the moves) coming to the window, as SDL 2's own capture takes it; or its end.
static void HoldPointerGrab(HWND window, bool hold)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    Window native = 0;
    if (!X11WindowOf(window, &display, &native)) {
        return;
    }
    if (hold) {
        // SDL's own mask, so that where SDL grabbed already nothing changes.
        // A window not on the screen cannot be grabbed, and is not dragged.
        const unsigned int mask =
            ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask;
        XGrabPointer(display, native, False, mask, GrabModeAsync, GrabModeAsync, None, None,
                     CurrentTime);
    } else {
        XUngrabPointer(display, CurrentTime);
    }
    XFlush(display);
#else
    (void)window;
    (void)hold;
#endif
}

void FollowCapturedPointer(POINT pointer)
{
    ReportPointerMove(CaptureWindow(), pointer, MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr)));
}

} // namespace sdl_backend

void win32_core::BackendHoldPointer(HWND window, bool hold)
{
    // Moves and the release keep coming while the pointer is outside.
    SDL_CaptureMouse(hold ? SDL_TRUE : SDL_FALSE);
    sdl_backend::HoldPointerGrab(window, hold);
}
