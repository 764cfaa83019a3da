// The thread's message queue: what event translation posts, retrieved as on
// Windows.
//
// Order of retrieval, as on Windows: queued (posted and input) messages in
// arrival order, then the quit message, then paints. Sent messages (WM_SIZE
// from a resize) go straight to the window procedure while events are pumped.
#include "platform/sdl/backend.h"

#include <utility>

namespace sdl_backend {

void DiscardMessagesFor(HWND window)
{
    for (auto it = backend.queue.begin(); it != backend.queue.end();) {
        it = (it->msg.hwnd == window) ? backend.queue.erase(it) : it + 1;
    }
}

static MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = SDL_GetTicks();
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    msg.pt.x = x;
    msg.pt.y = y;
    return msg;
}

void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::string typed)
{
    backend.queue.push_back(
        QueuedMessage{MakeMessage(window, message, wParam, lParam), std::move(typed)});
}

static bool IsKeyPress(UINT message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

static void TranslatePendingEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        TranslateEvent(event);
    }
}

// Moves everything SDL has into the queue, without waiting. While a window
// holds the capture, the pointer's position is asked after those events and
// the events that came before the answer are taken too: a move left over then
// is one that SDL dropped, and is posted last, where it belongs.
static void PumpEvents()
{
    TranslatePendingEvents();
    POINT pointer;
    if (QueryCapturedPointer(&pointer)) {
        TranslatePendingEvents();
        FollowCapturedPointer(pointer);
    }
}

// Sleeps in SDL's wait until an event comes (1), or -1 on an error. While a
// window holds the capture the sleep is short and may end with no event (0),
// so that the pointer is followed where SDL drops its moves.
static int WaitForEvent(SDL_Event* event)
{
    const int limit = CapturedPointerWaitMilliseconds();
    if (limit < 0) {
        return SDL_WaitEvent(event) ? 1 : -1;
    }
    return SDL_WaitEventTimeout(event, limit) ? 1 : 0;
}

static HWND WindowNeedingPaint()
{
    for (PlatformWindow* window : backend.windows) {
        if (window->visible && window->needsPaint) {
            return window;
        }
    }
    return nullptr;
}

// The next message without removing anything; false when there is none.
static bool NextMessage(MSG* msg)
{
    if (!backend.queue.empty()) {
        *msg = backend.queue.front().msg;
        return true;
    }
    if (backend.quitPosted) {
        *msg = MakeMessage(nullptr, WM_QUIT, (WPARAM)backend.quitCode, 0);
        return true;
    }
    if (const HWND window = WindowNeedingPaint()) {
        *msg = MakeMessage(window, WM_PAINT, 0, 0);
        return true;
    }
    return false;
}

static void RemoveMessage(const MSG& msg)
{
    if (!backend.queue.empty()) {
        backend.lastKeyPressPending = IsKeyPress(backend.queue.front().msg.message);
        if (backend.lastKeyPressPending) {
            backend.lastKeyPress = backend.queue.front();
        }
        backend.queue.pop_front();
    } else if (msg.message == WM_QUIT) {
        backend.quitPosted = false;
    }
    // A paint stays until BeginPaint validates the window.
}

static bool TranslateKeyPress(const MSG& msg)
{
    if (!backend.lastKeyPressPending || !IsKeyPress(msg.message) ||
        msg.hwnd != backend.lastKeyPress.msg.hwnd || msg.time != backend.lastKeyPress.msg.time ||
        msg.lParam != backend.lastKeyPress.msg.lParam) {
        return false;
    }
    backend.lastKeyPressPending = false;
    const std::string& chars = backend.lastKeyPress.chars;
    const UINT charMessage = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The characters come next, before anything queued after the key.
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
        backend.queue.push_front(QueuedMessage{
            MakeMessage(msg.hwnd, charMessage, (WPARAM)(unsigned char)*it, msg.lParam), {}});
    }
    return !chars.empty();
}

static void PostQuit(int exitCode)
{
    backend.quitPosted = true;
    backend.quitCode = exitCode;
}

// True when the program shows windows and the window system shows none of
// them: all minimized, or unmapped by the window manager.
static bool ShownWindowsAllHidden()
{
    bool anyShown = false;
    for (PlatformWindow* window : backend.windows) {
        if (!window->visible || window->sdl == nullptr) {
            continue; // hidden by the program itself
        }
        anyShown = true;
        if (!(SDL_GetWindowFlags(window->sdl) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))) {
            return false;
        }
    }
    return anyShown;
}

static bool Peek(MSG* msg, bool remove)
{
    PumpEvents();
    while (!NextMessage(msg)) {
        if (!ShownWindowsAllHidden()) {
            return false;
        }
        // Nobody can see a frame drawn now. Saying "nothing waits" would send
        // the caller's idle loop round drawing frames for nobody; wait for
        // the next event instead (a restore, input, a close, a signal), so
        // the process sleeps while its windows are minimized.
        SDL_Event event;
        const int waited = WaitForEvent(&event);
        if (waited < 0) {
            return false;
        }
        if (waited > 0) {
            TranslateEvent(event);
        }
        PumpEvents();
    }
    if (remove) {
        RemoveMessage(*msg);
    }
    return true;
}

static int Get(MSG* msg)
{
    for (;;) {
        if (Peek(msg, true)) {
            return msg->message == WM_QUIT ? 0 : 1;
        }
        // Sleep in SDL's wait until something happens: no CPU while idle.
        SDL_Event event;
        const int waited = WaitForEvent(&event);
        if (waited < 0) {
            return -1;
        }
        if (waited > 0) {
            TranslateEvent(event);
        }
    }
}

} // namespace sdl_backend

using namespace sdl_backend;

BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    // The program asks for every message of the thread; filters are not kept.
    (void)window;
    (void)filterMin;
    (void)filterMax;
    if (msg == nullptr) {
        return FALSE;
    }
    return Peek(msg, (removeMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    (void)window;
    (void)filterMin;
    (void)filterMax;
    if (msg == nullptr) {
        return -1;
    }
    return Get(msg);
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    return (msg != nullptr && TranslateKeyPress(*msg)) ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    if (msg == nullptr || !IsWindow(msg->hwnd)) {
        return 0;
    }
    return SendToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void WINAPI PostQuitMessage(int exitCode)
{
    PostQuit(exitCode);
}
