// Which of SDL's video drivers the program runs on.
#pragma once

namespace sdl_backend {

// Starts SDL's video on videoDriver, or, when that is null, on the driver the
// user named in SDL_VIDEODRIVER or else the one the desktop is best served
// by. Returns the driver's name, or null when no display answers (also when
// SDL fell back on its own to a driver that shows nothing).
const char* StartVideo(const char* videoDriver);

} // namespace sdl_backend
