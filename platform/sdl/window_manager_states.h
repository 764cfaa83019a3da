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

// Has the window system report a window manager's changes of a window's
// states (on X11, _NET_WM_STATE: it may maximize a window or make it full
// screen without changing its size, when the window's size is fixed).
void WatchWindowManagerStates();

// True when the event reports that the window manager has put the window in
// its maximized or full-screen state.
bool EntersWindowManagerSizing(const SDL_Event& event, SDL_Window* window);

} // namespace sdl_backend
