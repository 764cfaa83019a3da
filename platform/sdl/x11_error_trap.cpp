// X errors on SDL's connection: Xlib's handlers, process-wide, and the one
// trap that holds and counts the errors of a span instead of ending the
// process by them. A lost connection ends the process with the program's
// line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/sdl/lifecycle_record.h"
#include "platform/sdl/process_lifecycle.h"
#include "platform/sdl/x11_handles.h"

namespace sdl_backend {

namespace {

// The request code of XSendEvent (X_SendEvent in <X11/Xproto.h>, whose Xmd.h
// defines BOOL as the platform contract does).
const int sendEventRequest = 25;

// SDL wakes a thread that sleeps in SDL_WaitEvent by sending an event to one
// of its windows over a second connection to the server. When the program
// destroys that window on the main connection meanwhile (Esc at rest), the
// server may carry out the destruction first, as it does not order requests
// of two connections, and the send fails with BadWindow. Xlib's default
// handler would print the error and end the process with code 1, at exit
// when SDL closes that connection. Such an error only says that the wake-up
// came too late; it is dropped.
bool IsLateWakeUp(const XErrorEvent* error)
{
    if (error->error_code != BadWindow || error->request_code != sendEventRequest) {
        return false;
    }
    std::lock_guard<std::mutex> lock(lifecycle.destroyedGuard);
    const auto& destroyed = lifecycle.destroyedWindows;
    return std::find(destroyed.begin(), destroyed.end(), error->resourceid) != destroyed.end();
}

int OnXError(Display* display, XErrorEvent* error)
{
    if (lifecycle.droppingXErrors.load() || IsLateWakeUp(error)) {
        return 0;
    }
    if (display == lifecycle.sdlDisplay.load() && lifecycle.holdingDepth > 0) {
        ++lifecycle.heldErrors;
        return 0;
    }
    return lifecycle.previousErrorHandler != nullptr
               ? lifecycle.previousErrorHandler(display, error)
               : 0;
}

// Xlib ends the process when this returns; nothing may touch the dead
// connection any more, so no exit handlers run either.
[[noreturn]] int OnXIOError(Display* display)
{
    char name[300];
    std::snprintf(name, sizeof name, "display %s", DisplayString(display));
    EndForLostDisplay(name);
}

// SDL's connection. SDL 2 names it only through a window's system
// information, and errors are held around OpenGL's loading before the
// program has any window: a hidden window, made and destroyed once for the
// purpose, tells it then.
Display* SdlDisplay()
{
    if (lifecycle.sdlDisplay.load() != nullptr) {
        return lifecycle.sdlDisplay;
    }
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    if (probe == nullptr) {
        return nullptr;
    }
    lifecycle.sdlDisplay = X11HandlesOf(probe).display;
    NoteNativeWindowDestroyed(probe);
    SDL_DestroyWindow(probe);
    return lifecycle.sdlDisplay;
}

} // namespace

// A round trip on SDL's connection, from the program's thread: when the
// server has gone, Xlib's handler ends the process with the program's line.
void SyncWithX11Server()
{
    if (lifecycle.x11HandlersInstalled && SdlDisplay() != nullptr) {
        XSync(lifecycle.sdlDisplay, False);
    }
}

void InstallX11ErrorHandlers()
{
    if (lifecycle.x11HandlersInstalled) {
        return;
    }
    // Process-wide, and in place before SDL's video start-up: SDL puts its
    // own handler in front and, when it shuts down, puts back the one it
    // found, which has to be ours for the errors that only arrive while SDL
    // closes its connections.
    lifecycle.previousErrorHandler = XSetErrorHandler(OnXError);
    lifecycle.previousIOErrorHandler = XSetIOErrorHandler(OnXIOError);
    lifecycle.x11HandlersInstalled = true;
    lifecycle.sdlDisplay = nullptr;
    lifecycle.holdingDepth = 0;
    lifecycle.droppingXErrors = false;
}

void RemoveX11ErrorHandlersUnlessX11(const char* videoDriver)
{
    if (!lifecycle.x11HandlersInstalled ||
        (videoDriver != nullptr && std::strcmp(videoDriver, "x11") == 0)) {
        return;
    }
    XSetErrorHandler(lifecycle.previousErrorHandler);
    XSetIOErrorHandler(lifecycle.previousIOErrorHandler);
    lifecycle.x11HandlersInstalled = false;
    lifecycle.sdlDisplay = nullptr;
}

X11ErrorTrap::X11ErrorTrap() : set(lifecycle.x11HandlersInstalled)
{
    if (set && lifecycle.holdingDepth++ == 0) {
        // Errors of what came before are not the trap's.
        if (SdlDisplay() != nullptr) {
            XSync(lifecycle.sdlDisplay, False);
        }
        lifecycle.heldErrors = 0;
    }
}

X11ErrorTrap::~X11ErrorTrap()
{
    End();
}

int X11ErrorTrap::End()
{
    if (!set) {
        return 0;
    }
    set = false;
    if (lifecycle.holdingDepth == 1 && lifecycle.sdlDisplay != nullptr) {
        // The answers to every request made meanwhile, errors included.
        XSync(lifecycle.sdlDisplay, False);
    }
    --lifecycle.holdingDepth;
    return lifecycle.heldErrors;
}

void NoteNativeWindowDestroyed(SDL_Window* window)
{
    if (!lifecycle.x11HandlersInstalled) {
        return;
    }
    const X11Handles handles = X11HandlesOf(window);
    if (handles.display != nullptr) {
        std::lock_guard<std::mutex> lock(lifecycle.destroyedGuard);
        lifecycle.destroyedWindows.push_back(handles.window);
    }
}

void DropX11ErrorsFromNowOn()
{
    lifecycle.droppingXErrors = true;
}

} // namespace sdl_backend
