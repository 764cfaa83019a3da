// The thread's message queue: what the backend's events post, retrieved as
// on Windows.
//
// Order of retrieval, as on Windows: queued (posted and input) messages in
// arrival order, then the quit message, then paints. Sent messages (WM_SIZE
// from a resize) go straight to the window procedure while events are pumped.
#include <utility>

#include "platform/core/backend_interface.h"
#include "platform/core/core_state.h"

namespace win32_core {

void DiscardMessagesFor(HWND window)
{
    for (auto it = core.queue.begin(); it != core.queue.end();) {
        it = (it->msg.hwnd == window) ? core.queue.erase(it) : it + 1;
    }
}

static MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = BackendMessageTime();
    msg.pt = BackendCursorPosition();
    return msg;
}

void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    core.queue.push_back(QueuedMessage{MakeMessage(window, message, wParam, lParam), {}});
}

void PostKeyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::string typed)
{
    core.queue.push_back(
        QueuedMessage{MakeMessage(window, message, wParam, lParam), std::move(typed)});
}

static bool IsKeyPress(UINT message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

static HWND WindowNeedingPaint()
{
    for (PlatformWindow* window : Windows()) {
        if (window->visible && window->needsPaint) {
            return window;
        }
    }
    return nullptr;
}

// The next message without removing anything; false when there is none.
static bool NextMessage(MSG* msg)
{
    if (!core.queue.empty()) {
        *msg = core.queue.front().msg;
        return true;
    }
    if (core.quitPosted) {
        *msg = MakeMessage(nullptr, WM_QUIT, (WPARAM)core.quitCode, 0);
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
    if (!core.queue.empty()) {
        core.lastKeyPressPending = IsKeyPress(core.queue.front().msg.message);
        if (core.lastKeyPressPending) {
            core.lastKeyPress = core.queue.front();
        }
        core.queue.pop_front();
    } else if (msg.message == WM_QUIT) {
        core.quitPosted = false;
    }
    // A paint stays until BeginPaint validates the window.
}

static bool TranslateKeyPress(const MSG& msg)
{
    if (!core.lastKeyPressPending || !IsKeyPress(msg.message) ||
        msg.hwnd != core.lastKeyPress.msg.hwnd || msg.time != core.lastKeyPress.msg.time ||
        msg.lParam != core.lastKeyPress.msg.lParam) {
        return false;
    }
    core.lastKeyPressPending = false;
    const std::string& chars = core.lastKeyPress.chars;
    const UINT charMessage = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The characters come next, before anything queued after the key.
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
        core.queue.push_front(QueuedMessage{
            MakeMessage(msg.hwnd, charMessage, (WPARAM)(unsigned char)*it, msg.lParam), {}});
    }
    return !chars.empty();
}

static void PostQuit(int exitCode)
{
    core.quitPosted = true;
    core.quitCode = exitCode;
}

// True when the program shows windows and the window system shows none of
// them: all minimized, or unmapped by the window manager.
static bool ShownWindowsAllHidden()
{
    bool anyShown = false;
    for (PlatformWindow* window : Windows()) {
        if (!window->visible) {
            continue; // hidden by the program itself
        }
        anyShown = true;
        if (!BackendWindowOutOfSight(window)) {
            return false;
        }
    }
    return anyShown;
}

static bool Peek(MSG* msg, bool remove)
{
    BackendPumpEvents();
    while (!NextMessage(msg)) {
        if (!ShownWindowsAllHidden()) {
            return false;
        }
        // Nobody can see a frame drawn now. Saying "nothing waits" would send
        // the caller's idle loop round drawing frames for nobody; wait for
        // the next event instead (a restore, input, a close, a signal), so
        // the process sleeps while its windows are minimized.
        if (BackendWaitForEvent() < 0) {
            return false;
        }
        BackendPumpEvents();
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
        // Sleep until something happens: no CPU while idle.
        if (BackendWaitForEvent() < 0) {
            return -1;
        }
    }
}

void ResetQueue()
{
    core.queue.clear();
    core.quitPosted = false;
    core.quitCode = 0;
    core.lastKeyPress = {};
    core.lastKeyPressPending = false;
}

} // namespace win32_core

using namespace win32_core;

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
