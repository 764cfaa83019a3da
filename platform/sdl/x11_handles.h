// A window's handles on SDL's X11 driver (kept free of Xlib's names, which
// clash with the Win32 ones).
#pragma once

#include <SDL.h>

struct _XDisplay; // Xlib's Display

namespace sdl_backend {

struct X11Handles {
    _XDisplay* display; // SDL's connection; null when the window is no X11 window
    unsigned long window;
};

// SDL 2 names its connection and a window's X id only through the window's
// system information.
X11Handles X11HandlesOf(SDL_Window* window);

} // namespace sdl_backend
