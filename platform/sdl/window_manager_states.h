// Window manager states that hold a window's size (kept free of Xlib's names,
// which clash with the Win32 ones).
#pragma once

#include <SDL.h>

namespace sdl_backend {

// Takes the window out of the window manager's maximized and full-screen
// states and asks for width x height, its frame's top-left staying where it
// is; false when it was in none of them (or the window system has no such
// states), and nothing was asked.
bool LeaveWindowManagerSizing(SDL_Window* window, int width, int height);

} // namespace sdl_backend
