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
// While OpenGL loads and while a window gets its pixel format, an error on
// SDL's connection is the server's "no" to what was tried (a GLX that will not
// make our context, say): it is held and counted, and the caller reports the
// failure in its own words. Once the process is on its way out, errors change
// nothing and are dropped.
//
// Losing the server is reported in one line of our own, naming the display,
// instead of Xlib's one or two (process_exit.cpp).
//
// The handlers are process-wide and must be in place before SDL's video
// start-up: SDL puts its own handler in front of them and, when it shuts down,
// puts back the one it found, which has to be ours for the errors that only
// arrive while SDL closes its connections.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sdl/backend.h"
#include "platform/sdl/process_exit.h"
#include "platform/sdl/x11_errors.h"

namespace sdl_backend {

// Xlib's handlers are the process's, whatever becomes of the backend's state.
static bool installed = false;
static XErrorHandler previousErrorHandler = nullptr;
static XIOErrorHandler previousIOErrorHandler = nullptr;

// The request code of XSendEvent (X_SendEvent in <X11/Xproto.h>, whose
// Xmd.h defines BOOL as the platform contract does).
static const int sendEventRequest = 25;

static bool IsLateWakeUp(const XErrorEvent* error)
{
    const auto& destroyed = backend.destroyedWindows;
    return error->error_code == BadWindow && error->request_code == sendEventRequest &&
           std::find(destroyed.begin(), destroyed.end(), error->resourceid) != destroyed.end();
}

static int OnXError(Display* display, XErrorEvent* error)
{
    if (backend.ending || IsLateWakeUp(error)) {
        return 0;
    }
    if (backend.holdingDepth > 0 && display == backend.sdlDisplay) {
        ++backend.heldErrors;
        return 0;
    }
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

// Xlib ends the process when this returns; nothing may touch the dead
// connection any more, so no exit handlers run either.
[[noreturn]] static int OnXIOError(Display* display)
{
    EndForLostDisplay(std::string("display ") + DisplayString(display));
}

void InstallX11ErrorHandlers()
{
    if (installed) {
        return;
    }
    previousErrorHandler = XSetErrorHandler(OnXError);
    previousIOErrorHandler = XSetIOErrorHandler(OnXIOError);
    installed = true;
    backend.sdlDisplay = nullptr;
    backend.holdingDepth = 0;
    backend.ending = false;
}

void KeepX11ErrorHandlersFor(const char* videoDriver)
{
    if (!installed || (videoDriver != nullptr && std::strcmp(videoDriver, "x11") == 0)) {
        return;
    }
    XSetErrorHandler(previousErrorHandler);
    XSetIOErrorHandler(previousIOErrorHandler);
    installed = false;
    backend.sdlDisplay = nullptr;
}

// SDL names its connection only through a window's system information: a
// hidden window made and destroyed for the purpose tells it.
static Display* SdlDisplay()
{
    if (backend.sdlDisplay != nullptr) {
        return backend.sdlDisplay;
    }
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    if (probe == nullptr) {
        return nullptr;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(probe, &info) && info.subsystem == SDL_SYSWM_X11) {
        backend.sdlDisplay = info.info.x11.display;
    }
    NoteNativeWindowDestroyed(probe);
    SDL_DestroyWindow(probe);
    return backend.sdlDisplay;
}

void HoldX11Errors()
{
    if (!installed) {
        return;
    }
    if (backend.holdingDepth++ == 0) {
        SdlDisplay();
        backend.heldErrors = 0;
    }
}

int EndHoldingX11Errors()
{
    if (!installed || backend.holdingDepth == 0) {
        return 0;
    }
    if (backend.holdingDepth == 1) {
        // The answers to every request made meanwhile, errors included.
        if (backend.sdlDisplay != nullptr) {
            XSync(backend.sdlDisplay, False);
        }
    }
    --backend.holdingDepth;
    return backend.heldErrors;
}

void SyncWithX11Server()
{
    if (installed && SdlDisplay() != nullptr) {
        XSync(backend.sdlDisplay, False);
    }
}

void DropX11ErrorsFromNowOn()
{
    backend.ending = true;
}

void NoteNativeWindowDestroyed(SDL_Window* window)
{
    if (!installed || window == nullptr) {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        backend.destroyedWindows.push_back(info.info.x11.window);
    }
}

} // namespace sdl_backend
