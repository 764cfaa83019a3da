// The process entry: brings SDL up, runs the program's WinMain, takes SDL down.
#define SDL_MAIN_HANDLED
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/backend.h"

static PlatformModule programModule = {0};

// SDL quietly falls back to an invisible driver when no display answers; that
// is no place to show a window.
static bool IsHeadlessDriver(const char* driver)
{
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
           std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0;
}

static bool DriverChosenByUser()
{
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    return chosen != nullptr && chosen[0] != '\0';
}

int main(int argc, char** argv)
{
    SDL_SetMainReady();
    // Windows close through WM_CLOSE, not by SDL deciding the program is over.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A press that activates the window is also a press in it, as on Windows.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "shell-viewer: cannot open a display: %s\n", SDL_GetError());
        return 1;
    }
    if (IsHeadlessDriver(SDL_GetCurrentVideoDriver()) && !DriverChosenByUser()) {
        std::fprintf(stderr,
                     "shell-viewer: cannot open a display: no X server or Wayland compositor "
                     "answers (check DISPLAY / WAYLAND_DISPLAY)\n");
        SDL_Quit();
        return 1;
    }

    // The command line means nothing to the program, but it gets one as on Windows.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            commandLine += ' ';
        }
        commandLine += argv[i];
    }
    const int exitCode = WinMain(&programModule, nullptr, commandLine.data(), SW_SHOWNORMAL);
    SDL_Quit();
    return exitCode;
}
