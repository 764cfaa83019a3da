// Bringing the platform up, in the one order that works. main calls it
// before the program's WinMain; every test that needs SDL calls it the same
// way, so that what is tested is the platform as the program finds it.
#pragma once

namespace sdl_backend {

// Registers the exit handler and takes the termination requests, brings SDL's
// video up on a display with Xlib's handlers in place for its X11 driver,
// watches the display and the window manager's states, and loads OpenGL.
// videoDriver names SDL's video driver, as SDL_VIDEODRIVER would (tests ask
// for "x11"); null leaves the choice to the user's SDL_VIDEODRIVER or to the
// desktop. False, with a line on standard error, when no display answers.
// Once a process.
bool StartPlatform(const char* videoDriver = nullptr);

} // namespace sdl_backend
