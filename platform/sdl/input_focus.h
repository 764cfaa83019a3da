// Giving a window the keyboard focus (kept free of Xlib's names, which clash
// with the Win32 ones).
#pragma once

#include <SDL.h>

namespace sdl_backend {

// Raises a shown window and gives it the keyboard focus: through the window
// manager where one runs, directly where none does.
void FocusWindow(SDL_Window* window);

} // namespace sdl_backend
