// Bringing the platform up. The order matters: the exit handler is registered
// before anything can fail, Xlib's handlers are in place before SDL's X11
// driver connects (SDL puts back what it found when it shuts down), and the
// watches need the driver SDL chose.
#define SDL_MAIN_HANDLED
#include "platform/sdl/platform_start.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/sdl/process_lifecycle.h"
#include "platform/sdl/video_driver.h"
#include "platform/sdl/window_manager_states.h"
#include "platform/standard_error.h"

namespace sdl_backend {

namespace {

// Desktops match the program's name against the desktop entry (its file name,
// StartupWMClass) to show the program's icon and group its windows. SDL 2.26
// reads it only from these environment variables, not from hints; without
// them it takes the executable's file name, which a renamed copy changes.
void NameForDesktop()
{
    // A name the user chose stays.
    setenv("SDL_VIDEO_X11_WMCLASS", platformProgramName, 0);     // X11: WM_CLASS
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", platformProgramName, 0); // Wayland: the app id
}

void SetHints()
{
    // Windows close through WM_CLOSE, not by SDL deciding the program is over.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A press that activates the window is also a press in it, as on Windows.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Key symbols as SDL 2 reports them: where SDL 3 serves SDL 2 it would
    // otherwise give a Cyrillic layout's letter keys Latin symbols, and 'f'
    // typed there would be the fog command. (SDL 2 does not know the hint.)
    SDL_SetHint("SDL_KEYCODE_OPTIONS", "french_numbers");
}

} // namespace

bool StartPlatform(const char* videoDriver)
{
    SDL_SetMainReady();
    PrepareProcessExit();
    NameForDesktop();
    SetHints();

    InstallX11ErrorHandlers();
    const char* driver = StartVideo(videoDriver);
    RemoveX11ErrorHandlersUnlessX11(driver);
    if (driver == nullptr) {
        SayOnStandardError("cannot open a display: no X server or Wayland compositor answers "
                           "(check DISPLAY and WAYLAND_DISPLAY)\n");
        return false;
    }
    WatchDisplayConnection(driver);
    WatchWindowManagerStates();
    // WM_CHAR comes from the key presses (keyboard.cpp), not from SDL's text
    // input, whose state SDL releases and compositors keep differently: SDL 2
    // on Wayland types text only for a keyboard the compositor has announced
    // to the focused window, and sway 1.10 announces none that is bound after
    // the window took the focus. Nothing here reads text events.
    SDL_StopTextInput();

    // Load OpenGL and its driver now, while the start-up box is up, and not
    // when the window is created after the user has dismissed it: with Mesa's
    // software renderer that takes a quarter of a second. Any failure shows
    // again, and is reported, when the window asks for its pixel format. An
    // X error meanwhile (a GLX that refuses the context SDL tries) is such a
    // failure, not the end of the program.
    X11ErrorTrap trap;
    const bool openGLLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    trap.End();
    NoteSdlRunning(openGLLoaded);
    return true;
}

} // namespace sdl_backend
