// How X errors end (or do not end) the program on SDL's X11 driver.
//
// SDL wakes a thread that sleeps in SDL_WaitEvent by sending an event to one
// of its windows over a second connection to the server. When the program
// destroys that window on the main connection meanwhile (Esc at rest), the
// server may carry out the destruction first, as it does not order requests
// of two connections, and the send fails with BadWindow. Xlib's default
// handler would print the error and end the process with code 1, at exit
// when SDL closes that connection. Such an error only says that the wake-up
// came too late; it is dropped. Every other error goes on to the handler that
// was there before (SDL's, which ends in Xlib's).
//
// Losing the server is reported in one line of our own, naming the display,
// instead of Xlib's one or two.
//
// The handlers are process-wide and must be in place before SDL's video
// start-up: SDL puts its own handler in front of them and, when it shuts down,
// puts back the one it found, which has to be ours for the errors that only
// arrive while SDL closes its connections.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sdl/x11_errors.h"

namespace sdl_backend {

static bool installed = false;
static XErrorHandler previousErrorHandler = nullptr;
static XIOErrorHandler previousIOErrorHandler = nullptr;

// X ids of the native windows destroyed so far; a handful in a program's life.
static std::vector<XID>& DestroyedWindows()
{
    static std::vector<XID> windows;
    return windows;
}

static bool IsLateWakeUp(const XErrorEvent* error)
{
    const auto& destroyed = DestroyedWindows();
    return error->error_code == BadWindow && error->request_code == X_SendEvent &&
           std::find(destroyed.begin(), destroyed.end(), error->resourceid) != destroyed.end();
}

static int OnXError(Display* display, XErrorEvent* error)
{
    if (IsLateWakeUp(error)) {
        return 0;
    }
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

// Xlib ends the process when this returns; nothing may touch the dead
// connection any more, so no exit handlers run either.
[[noreturn]] static int OnXIOError(Display* display)
{
    std::fprintf(stderr, "shell-viewer: lost the connection to the display %s\n",
                 DisplayString(display));
    _exit(1);
}

void InstallX11ErrorHandlers()
{
    if (installed) {
        return;
    }
    previousErrorHandler = XSetErrorHandler(OnXError);
    previousIOErrorHandler = XSetIOErrorHandler(OnXIOError);
    installed = true;
}

void KeepX11ErrorHandlersFor(const char* videoDriver)
{
    if (!installed || (videoDriver != nullptr && std::strcmp(videoDriver, "x11") == 0)) {
        return;
    }
    XSetErrorHandler(previousErrorHandler);
    XSetIOErrorHandler(previousIOErrorHandler);
    installed = false;
}

void NoteNativeWindowDestroyed(SDL_Window* window)
{
    if (!installed || window == nullptr) {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        DestroyedWindows().push_back(info.info.x11.window);
    }
}

} // namespace sdl_backend
