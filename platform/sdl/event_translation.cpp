// SDL events become window messages: one function per kind of event, each
// posting to the thread's queue (or, for a resize, sending straight to the
// window procedure); and the core's pump and wait, over SDL's.
#include "platform/core/backend_interface.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/process_lifecycle.h"
#include "platform/sdl/window_manager_states.h"

using namespace win32_core;

namespace sdl_backend {

WPARAM MouseKeyFlags(Uint32 buttons)
{
    WPARAM flags = 0;
    if (buttons & SDL_BUTTON_LMASK) {
        flags |= MK_LBUTTON;
    }
    if (buttons & SDL_BUTTON_RMASK) {
        flags |= MK_RBUTTON;
    }
    if (buttons & SDL_BUTTON_MMASK) {
        flags |= MK_MBUTTON;
    }
    const SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT) {
        flags |= MK_SHIFT;
    }
    if (mods & KMOD_CTRL) {
        flags |= MK_CONTROL;
    }
    return flags;
}

static void NoteSdlWindowSized(HWND window)
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(SdlWindowOf(window), &width, &height);
    NoteWindowSized(window, width, height);
}

// Keys go to the window with the keyboard focus; SDL reports none right after
// a dialog, when our active window is still the one to have it.
static HWND KeyTarget(Uint32 windowId)
{
    const HWND focused = WindowFromSdlId(windowId);
    return focused != nullptr ? focused : ActiveWindow();
}

static void TranslateKey(const SDL_KeyboardEvent& key)
{
    const HWND target = KeyTarget(key.windowID);
    if (target == nullptr) {
        return;
    }
    const KeyStroke stroke = KeyStrokeOf(key.keysym, key.repeat != 0);
    if (key.type == SDL_KEYDOWN) {
        ReportKeyPress(target, stroke);
    } else {
        ReportKeyRelease(target, stroke);
    }
}

static void TranslateMouseMotion(const SDL_MouseMotionEvent& motion)
{
    const HWND target = PointerInputWindow(WindowFromSdlId(motion.windowID));
    if (target == nullptr) {
        return;
    }
    ReportPointerMove(target, WindowPixelPoint(SdlWindowOf(target), motion.x, motion.y),
                      MouseKeyFlags(motion.state));
}

static void TranslateMouseButton(const SDL_MouseButtonEvent& button)
{
    const HWND target = PointerInputWindow(WindowFromSdlId(button.windowID));
    if (target == nullptr) {
        return;
    }
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    UINT message;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    default:
        return;
    }
    ReportPointerButton(target, message, MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr)),
                        WindowPixelPoint(SdlWindowOf(target), button.x, button.y));
}

static void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    const HWND window = WindowFromSdlId(event.windowID);
    if (window == nullptr) {
        return;
    }
    switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED: // ShowWindow has invalidated a newly shown window
        InvalidateWindow(window);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The size the event gives is in SDL's units; the program draws in pixels.
        NoteSdlWindowSized(window);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        NoteActiveWindow(window);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        PostToWindow(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// A termination request: close every window as its frame would. SDL's own
// SDL_QUIT (SDL's signal handlers are off) says that the Wayland compositor
// has gone, which is no close by the user.
static void TranslateQuit()
{
    if (!TerminationRequested()) {
        EndIfDisplayLost();
    }
    for (PlatformWindow* window : Windows()) {
        PostToWindow(window, WM_CLOSE, 0, 0);
    }
}

// A window manager that maximizes a window of fixed size, or makes it full
// screen, may leave its size as it is; the window hears of it as of a sizing.
static void TranslateStateChange(const SDL_Event& event)
{
    for (PlatformWindow* window : Windows()) {
        SDL_Window* sdl = SdlWindowOf(window);
        if (sdl != nullptr && EntersWindowManagerSizing(event, sdl)) {
            NoteSdlWindowSized(window);
            return;
        }
    }
}

void TranslateEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        TranslateQuit();
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    case SDL_SYSWMEVENT:
        TranslateStateChange(event);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_MOUSEMOTION:
        TranslateMouseMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateMouseButton(event.button);
        break;
    default:
        break;
    }
}

static void TranslatePendingEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        TranslateEvent(event);
    }
}

} // namespace sdl_backend

using namespace sdl_backend;

// Moves everything SDL has into the queue, without waiting. While a window
// holds the capture, the pointer's position is asked after those events and
// the events that came before the answer are taken too: a move left over then
// is one that SDL dropped, and is posted last, where it belongs.
void win32_core::BackendPumpEvents()
{
    TranslatePendingEvents();
    POINT pointer;
    if (QueryCapturedPointer(&pointer)) {
        TranslatePendingEvents();
        FollowCapturedPointer(pointer);
    }
}

// Sleeps in SDL's wait. While a window holds the capture the sleep is short
// and may end with no event, so that the pointer is followed where SDL drops
// its moves.
int win32_core::BackendWaitForEvent()
{
    SDL_Event event;
    const int limit = CapturedPointerWaitMilliseconds();
    if (limit < 0 ? !SDL_WaitEvent(&event) : !SDL_WaitEventTimeout(&event, limit)) {
        return limit < 0 ? -1 : 0;
    }
    TranslateEvent(event);
    return 1;
}

DWORD win32_core::BackendMessageTime()
{
    return SDL_GetTicks();
}

POINT win32_core::BackendCursorPosition()
{
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return POINT{x, y};
}
