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
// Between these two calls, errors on SDL's connection are held and counted
// instead of handled: they mean that what was tried (loading OpenGL, making a
// window for a pixel format) failed. The end waits for the server's answer to
// every request made in between and returns how many errors came; spans nest
// (the count is the outermost span's). Without SDL's X11 driver both do nothing.
void HoldX11Errors();
int EndHoldingX11Errors();
// A round trip on SDL's connection, from the program's thread: when the
// server has gone, Xlib's handler ends the process with the program's line.
void SyncWithX11Server();
// The process is on its way out: errors that still arrive change nothing.
void DropX11ErrorsFromNowOn();
// Before destroying a native window: a late wake-up that SDL sends it must
// not end the program.
void NoteNativeWindowDestroyed(SDL_Window* window);

} // namespace sdl_backend
