// Which of SDL's video drivers the program runs on: X11 or Wayland, as the
// desktop is best served, unless the user or a test has chosen.
#include "platform/sdl/video_driver.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace sdl_backend {

namespace {

// SDL quietly falls back to an invisible driver when no display answers; that
// is no place to show a window.
bool IsHeadlessDriver(const char* driver)
{
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
           std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0;
}

bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// SDL 3, serving the SDL 2 API (sdl2-compat, from 2.32.50 on).
bool ServedBySdl3()
{
    SDL_version version;
    SDL_GetVersion(&version);
    return SDL_VERSIONNUM(version.major, version.minor, version.patch) >= SDL_VERSIONNUM(2, 32, 50);
}

// SDL 3 tells a display's scale as its DPI, 96 a unit.
bool AnyDisplayScaled()
{
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        float dpi = 0;
        if (SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0 && dpi > 96.5f) {
            return true;
        }
    }
    return false;
}

// Where a Wayland desktop also offers X11 (Xwayland), SDL takes X11: there
// the window opens where the program puts it. But a compositor upscales
// X11 programs on a scaled output, a blurred picture; a native client draws
// in the output's pixels. So where any output is scaled, the program is a
// native client, with SDL 3 only: SDL 2 before 2.32.50 with libxkbcommon
// before 1.9 can crash at the first key of a keyboard that comes later.
bool StartOnTheDesktopsDriver()
{
    if (!IsSet("WAYLAND_DISPLAY")) {
        // No compositor named: probing for one only prints libwayland's noise.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        return SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    if (!IsSet("DISPLAY") || !ServedBySdl3()) {
        return SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
        if (AnyDisplayScaled()) {
            return true;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    return SDL_Init(SDL_INIT_VIDEO) == 0;
}

} // namespace

const char* StartVideo(const char* videoDriver)
{
    const bool chosen = videoDriver != nullptr || IsSet("SDL_VIDEODRIVER");
    if (videoDriver != nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriver);
    }
    const bool started = chosen ? SDL_Init(SDL_INIT_VIDEO) == 0 : StartOnTheDesktopsDriver();
    if (!started) {
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    return IsHeadlessDriver(driver) && !chosen ? nullptr : driver;
}

} // namespace sdl_backend
