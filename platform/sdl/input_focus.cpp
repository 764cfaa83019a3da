// Giving a window the keyboard focus.
//
// SDL 2 sets the X input focus itself. SDL 3 (also where it serves the SDL 2
// API) only asks the window manager to activate the window, and with no
// manager running nobody answers: the window never gets the focus, so keys
// arrive for no window and the pointer cannot be captured for a drag. On X11
// without a manager the focus is therefore set directly, as SDL 2 did.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl/input_focus.h"
#include "platform/sdl/x11_handles.h"

namespace sdl_backend {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// EWMH: a running window manager names its check window on the root.
bool WindowManagerRuns(Display* display, Window root)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &remaining, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data != nullptr) {
        XFree(data);
    }
    return named;
}

void FocusWithoutWindowManager(SDL_Window* window)
{
    const X11Handles handles = X11HandlesOf(window);
    if (handles.display == nullptr) {
        return;
    }
    Display* display = handles.display;
    const Window native = handles.window;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, native, &attributes) ||
        WindowManagerRuns(display, attributes.root)) {
        return;
    }
    // Only a window on the screen can take the focus (BadMatch otherwise).
    if (attributes.map_state == IsViewable) {
        XSetInputFocus(display, native, RevertToParent, CurrentTime);
        XFlush(display);
    }
}

} // namespace

#endif

void FocusWindow(SDL_Window* window)
{
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
#if defined(SDL_VIDEO_DRIVER_X11)
    FocusWithoutWindowManager(window);
#endif
}

} // namespace sdl_backend
