// X errors on SDL's X11 driver. Kept apart from backend.h: Xlib's protocol
// headers define names (BOOL) that the platform contract defines too.
#pragma once

#include <SDL.h>

namespace sdl_backend {

// Before SDL's video start-up.
void InstallX11ErrorHandlers();
// After it: the handlers stay only if the driver SDL chose is "x11" (null
// when the start-up failed).
void KeepX11ErrorHandlersFor(const char* videoDriver);
// Before destroying a native window: a late wake-up that SDL sends it must
// not end the program.
void NoteNativeWindowDestroyed(SDL_Window* window);

} // namespace sdl_backend
