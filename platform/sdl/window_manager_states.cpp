// Taking a window out of the window manager's maximized and full-screen
// states, so that a program can size it again.
//
// On X11 a window manager ignores size requests for a window it keeps
// maximized or full screen, and SDL's flags do not tell those states reliably:
// it tracks maximizing only, and full screen only when SDL itself asked for
// it. So the states are read from the server (_NET_WM_STATE) and left with
// EWMH requests. Kept apart from the rest of the backend: Xlib's names clash
// with the Win32 ones.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl/process_lifecycle.h"
#include "platform/sdl/window_manager_states.h"
#include "platform/sdl/x11_handles.h"

namespace sdl_backend {

// Elsewhere (Wayland) SDL follows the states the compositor configures.
static bool LeaveSdlSizing(SDL_Window* window)
{
    const Uint32 flags = SDL_GetWindowFlags(window);
    if (flags & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowFullscreen(window, 0);
    }
    if (flags & SDL_WINDOW_MAXIMIZED) {
        SDL_RestoreWindow(window);
    }
    return (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0;
}

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

struct SizedStates {
    Atom maximizedVertically = None;
    Atom maximizedHorizontally = None;
    Atom fullScreen = None;
};

SizedStates StatesOf(Display* display, Window window, Atom stateProperty)
{
    const Atom maximizedVertically = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    const Atom maximizedHorizontally = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    SizedStates found;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, stateProperty, 0, 64, False, XA_ATOM, &type, &format,
                           &count, &remaining, &data) != Success) {
        return found;
    }
    if (type == XA_ATOM && format == 32 && data != nullptr) {
        const auto* atoms = reinterpret_cast<const Atom*>(data); // format 32 comes as longs
        for (unsigned long i = 0; i < count; ++i) {
            if (atoms[i] == maximizedVertically) {
                found.maximizedVertically = atoms[i];
            } else if (atoms[i] == maximizedHorizontally) {
                found.maximizedHorizontally = atoms[i];
            } else if (atoms[i] == fullScreen) {
                found.fullScreen = atoms[i];
            }
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

// The top-level ancestor: the window manager's frame, or the window itself.
Window FrameOf(Display* display, Window window)
{
    Window current = window;
    for (;;) {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &count)) {
            return current;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == None || parent == root) {
            return current;
        }
        current = parent;
    }
}

void RemoveStates(Display* display, Window window, Atom stateProperty, Atom first, Atom second)
{
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = stateProperty;
    request.xclient.format = 32;
    request.xclient.data.l[0] = 0; // _NET_WM_STATE_REMOVE
    request.xclient.data.l[1] = (long)first;
    request.xclient.data.l[2] = (long)second;
    request.xclient.data.l[3] = 1; // asked for by an application
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

// Where the window manager's sizing has put the frame. A manager may resize
// the window inside its frame before it moves and resizes the frame itself:
// until the frame holds the window again, the sizing is still going on, and
// it is given a moment (as SDL gives a manager for a size it asks for).
bool FinalFramePlace(Display* display, Window window, XWindowAttributes* frame)
{
    for (int attempt = 0;; ++attempt) {
        XWindowAttributes client;
        int x = 0;
        int y = 0;
        Window child = None;
        if (!XGetWindowAttributes(display, FrameOf(display, window), frame) ||
            !XGetWindowAttributes(display, window, &client) ||
            !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y,
                                   &child)) {
            return false;
        }
        const bool holdsWindow = frame->x <= x && frame->y <= y &&
                                 x + client.width <= frame->x + frame->width &&
                                 y + client.height <= frame->y + frame->height;
        if (holdsWindow || attempt == 20) {
            return true;
        }
        SDL_Delay(5);
        XSync(display, False);
    }
}

} // namespace

bool LeaveWindowManagerSizing(SDL_Window* window, int width, int height)
{
    const X11Handles handles = X11HandlesOf(window);
    if (handles.display == nullptr) {
        return LeaveSdlSizing(window);
    }
    Display* display = handles.display;
    const Window xwindow = handles.window;
    const Atom stateProperty = XInternAtom(display, "_NET_WM_STATE", False);
    // The window manager may withdraw its frame at any moment; an error about
    // a window gone meanwhile only means there is nothing left to ask.
    X11ErrorTrap trap;
    const SizedStates states = StatesOf(display, xwindow, stateProperty);
    bool framePlaced = false;
    XWindowAttributes frameAttributes;
    if (states.maximizedVertically != None || states.maximizedHorizontally != None ||
        states.fullScreen != None) {
        // The frame stays where the window manager's sizing put its top-left.
        framePlaced = FinalFramePlace(display, xwindow, &frameAttributes);
    }
    trap.End();
    if (states.maximizedVertically == None && states.maximizedHorizontally == None &&
        states.fullScreen == None) {
        return false;
    }

    if (states.fullScreen != None) {
        RemoveStates(display, xwindow, stateProperty, states.fullScreen, None);
    }
    if (states.maximizedVertically != None || states.maximizedHorizontally != None) {
        RemoveStates(display, xwindow, stateProperty, states.maximizedVertically,
                     states.maximizedHorizontally);
    }
    // The window manager takes the requests in this order: the states go
    // first (it may put back the size from before), then the geometry. With
    // the default north-west gravity the position is that of the frame.
    if (framePlaced) {
        XMoveResizeWindow(display, xwindow, frameAttributes.x, frameAttributes.y, (unsigned)width,
                          (unsigned)height);
    } else {
        XResizeWindow(display, xwindow, (unsigned)width, (unsigned)height);
    }
    XFlush(display);
    return true;
}

// Of the X events, only the changes of a window's states go into SDL's queue.
static int SDLCALL KeepStateChanges(void* userData, SDL_Event* event)
{
    (void)userData;
    if (event->type != SDL_SYSWMEVENT) {
        return 1;
    }
    const SDL_SysWMmsg* message = event->syswm.msg;
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    const XEvent& x = message->msg.x11.event;
    return x.type == PropertyNotify && x.xproperty.state == PropertyNewValue &&
                   x.xproperty.atom == XInternAtom(x.xproperty.display, "_NET_WM_STATE", False)
               ? 1
               : 0;
}

void WatchWindowManagerStates()
{
    SDL_SetEventFilter(KeepStateChanges, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool EntersWindowManagerSizing(const SDL_Event& event, SDL_Window* window)
{
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return false;
    }
    const XPropertyEvent& change = event.syswm.msg->msg.x11.event.xproperty;
    const X11Handles handles = X11HandlesOf(window);
    if (handles.display == nullptr || change.window != handles.window) {
        return false;
    }
    X11ErrorTrap trap; // the manager may have withdrawn the window meanwhile
    const SizedStates states = StatesOf(handles.display, change.window, change.atom);
    trap.End();
    return states.maximizedVertically != None || states.maximizedHorizontally != None ||
           states.fullScreen != None;
}

#else

bool LeaveWindowManagerSizing(SDL_Window* window, int width, int height)
{
    (void)width;
    (void)height;
    return LeaveSdlSizing(window);
}

void WatchWindowManagerStates()
{
}

bool EntersWindowManagerSizing(const SDL_Event& event, SDL_Window* window)
{
    (void)event;
    (void)window;
    return false;
}

#endif

} // namespace sdl_backend
