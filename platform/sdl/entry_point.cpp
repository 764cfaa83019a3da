// The process entry: brings SDL up and runs the program's WinMain. SDL is
// taken down on the way out (process_lifecycle.cpp), however the program ends.
#define SDL_MAIN_HANDLED
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/backend.h"
#include "platform/sdl/process_lifecycle.h"
#include "platform/sdl/window_manager_states.h"

// SDL quietly falls back to an invisible driver when no display answers; that
// is no place to show a window.
static bool IsHeadlessDriver(const char* driver)
{
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
           std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0;
}

static bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

static int FailNoDisplay(void)
{
    std::fprintf(stderr,
                 "%s: cannot open a display: no X server or Wayland compositor answers (check "
                 "DISPLAY and WAYLAND_DISPLAY)\n",
                 platformProgramName);
    return 1;
}

// Desktops match the program's name against the desktop entry (its file name,
// StartupWMClass) to show the program's icon and group its windows. SDL 2.26
// reads it only from these environment variables, not from hints; without
// them it takes the executable's file name, which a renamed copy changes.
static void NameForDesktop(void)
{
    // A name the user chose stays.
    setenv("SDL_VIDEO_X11_WMCLASS", platformProgramName, 0);     // X11: WM_CLASS
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", platformProgramName, 0); // Wayland: the app id
}

// SDL 3, serving the SDL 2 API (sdl2-compat, from 2.32.50 on).
static bool ServedBySdl3(void)
{
    SDL_version version;
    SDL_GetVersion(&version);
    return SDL_VERSIONNUM(version.major, version.minor, version.patch) >= SDL_VERSIONNUM(2, 32, 50);
}

// SDL 3 tells a display's scale as its DPI, 96 a unit.
static bool AnyDisplayScaled(void)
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
static bool StartVideo(bool driverChosenByUser)
{
    const bool both = IsSet("WAYLAND_DISPLAY") && IsSet("DISPLAY");
    if (driverChosenByUser || !both || !ServedBySdl3()) {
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

int main(int argc, char** argv)
{
    SDL_SetMainReady();
    sdl_backend::PrepareProcessExit();
    NameForDesktop();
    // Windows close through WM_CLOSE, not by SDL deciding the program is over.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A press that activates the window is also a press in it, as on Windows.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Key symbols as SDL 2 reports them: where SDL 3 serves SDL 2 it would
    // otherwise give a Cyrillic layout's letter keys Latin symbols, and 'f'
    // typed there would be the fog command. (SDL 2 does not know the hint.)
    SDL_SetHint("SDL_KEYCODE_OPTIONS", "french_numbers");

    const bool driverChosenByUser = IsSet("SDL_VIDEODRIVER");
    if (!driverChosenByUser && !IsSet("WAYLAND_DISPLAY")) {
        // No compositor named: probing for one only prints libwayland's noise.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    sdl_backend::InstallX11ErrorHandlers();
    if (!StartVideo(driverChosenByUser)) {
        sdl_backend::RemoveX11ErrorHandlersUnlessX11(nullptr);
        return FailNoDisplay();
    }
    sdl_backend::RemoveX11ErrorHandlersUnlessX11(SDL_GetCurrentVideoDriver());
    if (IsHeadlessDriver(SDL_GetCurrentVideoDriver()) && !driverChosenByUser) {
        return FailNoDisplay();
    }
    sdl_backend::WatchDisplayConnection(SDL_GetCurrentVideoDriver());
    sdl_backend::WatchWindowManagerStates();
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
    sdl_backend::HoldX11Errors();
    const bool openGLLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    sdl_backend::EndHoldingX11Errors();
    sdl_backend::NoteSdlRunning(openGLLoaded);

    // The command line means nothing to the program, but it gets one as on Windows.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            commandLine += ' ';
        }
        commandLine += argv[i];
    }
    const int exitCode =
        WinMain(win32_core::ProgramModule(), nullptr, commandLine.data(), SW_SHOWNORMAL);
    // A program that fails may have done so because the display went: its
    // last box's helper can die with the compositor and look dismissed.
    if (exitCode != 0) {
        sdl_backend::EndIfDisplayLost();
    }
    return sdl_backend::ExitStatusAfterRequests(exitCode);
}
