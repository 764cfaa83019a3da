// The Win32 semantics the web backend stands on: window classes, windows and
// their procedures, the thread's queue and its retrieval order, the capture's
// state, painting. Nothing of the browser is here; the page is reached
// through backend.h. Until platform/core/ serves every backend, the web one
// keeps its own copy of these rules, which goes when it moves onto the core.
//
// Order of retrieval, as on Windows: queued (posted and input) messages in
// arrival order, then the quit message, then paints.
#include <strings.h>

#include <algorithm>
#include <emscripten/emscripten.h>

#include "platform/web/backend.h"

namespace web_backend {
namespace {

// Holds the state shared by the whole message system. A window handle is the PlatformWindow
// pointer itself and counts as valid just while it is listed in windows; CreateWindowExA allocates
// and lists it, DestroyWindow unlists and deletes it.
struct Semantics {
    std::vector<std::unique_ptr<WindowClass>> classes;
    std::vector<PlatformWindow*> windows;
    HWND inputWindow = nullptr;
    HWND captureWindow = nullptr;
    std::deque<QueuedMessage> queue;
    bool quitPosted = false;
    int quitCode = 0;
    // The key press last taken off the queue, kept with its typed characters so that
    // TranslateKeyPress can find them from a plain MSG. It means something only while
    // lastKeyPressPending is true.
    QueuedMessage lastKeyPress = {};
    bool lastKeyPressPending = false;
    PlatformCursor arrowCursor = {32512};
};

Semantics semantics;

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = (DWORD)emscripten_get_now();
    return msg;
}

bool IsKeyPress(UINT message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

void DiscardMessagesFor(HWND window)
{
    auto& queue = semantics.queue;
    for (auto it = queue.begin(); it != queue.end();) {
        it = (it->msg.hwnd == window) ? queue.erase(it) : it + 1;
    }
}

HWND WindowNeedingPaint()
{
    for (PlatformWindow* window : semantics.windows) {
        if (window->visible && window->needsPaint) return window;
    }
    return nullptr;
}

// Looks without taking: the queue's front is copied and left in place, while WM_QUIT and WM_PAINT
// are made up on the spot from flags. RemoveMessage does the taking.
bool NextMessage(MSG* msg)
{
    if (!semantics.queue.empty()) {
        *msg = semantics.queue.front().msg;
        return true;
    }
    if (semantics.quitPosted) {
        *msg = MakeMessage(nullptr, WM_QUIT, (WPARAM)semantics.quitCode, 0);
        return true;
    }
    if (const HWND window = WindowNeedingPaint()) {
        *msg = MakeMessage(window, WM_PAINT, 0, 0);
        return true;
    }
    return false;
}

// Pops the front of the queue without searching for msg, so it must directly follow the
// NextMessage that filled msg, with nothing queued in between. Taking any queued message other
// than a key press also ends the chance to translate the previous key.
void RemoveMessage(const MSG& msg)
{
    if (!semantics.queue.empty()) {
        semantics.lastKeyPressPending = IsKeyPress(semantics.queue.front().msg.message);
        if (semantics.lastKeyPressPending) {
            semantics.lastKeyPress = semantics.queue.front();
            CountKeyTaken();
        }
        semantics.queue.pop_front();
    } else if (msg.message == WM_QUIT) {
        semantics.quitPosted = false;
    }
    // A paint stays until BeginPaint validates the window.
}

// Recognises the key by window, time and lParam, so a copy of the MSG works as well as the
// original. A key that typed nothing still uses up the pending press but returns false.
bool TranslateKeyPress(const MSG& msg)
{
    const QueuedMessage& last = semantics.lastKeyPress;
    if (!semantics.lastKeyPressPending || !IsKeyPress(msg.message) || msg.hwnd != last.msg.hwnd ||
        msg.time != last.msg.time || msg.lParam != last.msg.lParam) {
        return false;
    }
    // Cleared before the characters are queued, so translating the same message twice does not
    // type them twice.
    semantics.lastKeyPressPending = false;
    const std::string& chars = last.chars;
    const UINT charMessage = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The characters come next, before anything queued after the key.
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
        // Walking backwards keeps the typing order: for "ab", b is pushed first and a then lands
        // in front of it. The cast to unsigned char keeps bytes from 0x80 up from being
        // sign-extended into wParam.
        semantics.queue.push_front(QueuedMessage{
            MakeMessage(msg.hwnd, charMessage, (WPARAM)(unsigned char)*it, msg.lParam), {}});
    }
    return !chars.empty();
}

} // namespace

// Compares pointers without following them, so a handle whose window was already deleted can be
// tested too.
bool IsWindow(HWND window)
{
    const auto& all = semantics.windows;
    return window != nullptr && std::find(all.begin(), all.end(), window) != all.end();
}

PlatformWindow* WindowOfDC(HDC dc)
{
    for (PlatformWindow* window : semantics.windows) {
        if (&window->dc == dc) return window;
    }
    return nullptr;
}

// The stored handle is checked again at each call, so callers get null rather than a window that
// is gone.
HWND InputWindow()
{
    return IsWindow(semantics.inputWindow) ? semantics.inputWindow : nullptr;
}

HWND CaptureWindow()
{
    return IsWindow(semantics.captureWindow) ? semantics.captureWindow : nullptr;
}

// Calls the window procedure at once, past the queue. The window must already be listed, or the
// message is dropped and the result is 0.
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(window)) return 0;
    return window->windowClass->info.lpfnWndProc(window, message, wParam, lParam);
}

// The message is queued before the wake, so that a GetMessageA waiting in its loop finds it when
// it looks again. Its time is that of posting, not of retrieval.
void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::string typed)
{
    semantics.queue.push_back(
        QueuedMessage{MakeMessage(window, message, wParam, lParam), std::move(typed)});
    WakeFromEvent();
}

} // namespace web_backend

using namespace web_backend;

// Class names are compared without regard to case, and a second registration of a name is refused
// with 0. The value returned on success is the number of classes so far, so the first class gets
// 1.
WORD WINAPI RegisterClassA(const WNDCLASSA* wndClass)
{
    if (wndClass == nullptr || wndClass->lpszClassName == nullptr ||
        wndClass->lpfnWndProc == nullptr) {
        return 0;
    }
    for (const auto& existing : semantics.classes) {
        if (strcasecmp(existing->name.c_str(), wndClass->lpszClassName) == 0) return 0;
    }
    auto windowClass = std::make_unique<WindowClass>();
    windowClass->name = wndClass->lpszClassName;
    windowClass->info = *wndClass;
    // Points the stored name at our own copy, since the caller's string need not outlive the call.
    // The class is held by unique_ptr, so its address, which windows keep, stays the same as the
    // vector grows.
    windowClass->info.lpszClassName = windowClass->name.c_str();
    semantics.classes.push_back(std::move(windowClass));
    return (WORD)semantics.classes.size();
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // The system's arrow is the one cursor there is.
    if (instance == nullptr && name == IDC_ARROW) return &semantics.arrowCursor;
    return nullptr;
}

// Windows are top-level canvases; x and y mean nothing in a page, which
// holds its canvas at the top left.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param)
{
    (void)exStyle;
    (void)x;
    (void)y;
    (void)parent;
    (void)menu;
    (void)instance;
    (void)param;
    if (className == nullptr) return nullptr;
    const WindowClass* windowClass = nullptr;
    for (const auto& candidate : semantics.classes) {
        if (strcasecmp(candidate->name.c_str(), className) == 0) windowClass = candidate.get();
    }
    if (windowClass == nullptr) return nullptr;

    auto* window = new PlatformWindow{};
    window->windowClass = windowClass;
    window->title = windowName != nullptr ? windowName : "";
    window->style = style;
    // A size below 1 is raised to 1, the same floor SetWindowPos keeps.
    window->width = std::max(width, 1);
    window->height = std::max(height, 1);
    window->dc.window = window;
    window->canvas = CreateCanvas(window->width, window->height);
    // Listed before WM_CREATE is sent, because SendToWindow ignores a window that is not in the
    // list.
    semantics.windows.push_back(window);
    ListenToCanvas(window);

    // A procedure that answers -1 refuses the window, which then goes through the full
    // DestroyWindow, WM_DESTROY included.
    if (SendToWindow(window, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (style & WS_VISIBLE) ShowWindow(window, SW_SHOW);
    return window;
}

// Returns whether the window was visible before, not whether the call worked. Any command but
// SW_HIDE shows it, asks for a paint and makes it the input window; WM_SIZE is sent only on the
// change from hidden to shown.
BOOL WINAPI ShowWindow(HWND window, int cmdShow)
{
    if (!IsWindow(window)) return FALSE;
    const BOOL wasVisible = window->visible ? TRUE : FALSE;
    if (cmdShow == SW_HIDE) {
        ShowCanvas(window->canvas, false);
        window->visible = false;
        return wasVisible;
    }
    ShowCanvas(window->canvas, true);
    SetPageTitle(Utf8FromWindows1252(window->title.c_str()));
    window->visible = true;
    window->needsPaint = true;
    semantics.inputWindow = window;
    if (!wasVisible) SendToWindow(window, WM_SIZE, 0, MAKELPARAM(window->width, window->height));
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND window)
{
    if (!IsWindow(window)) return FALSE;
    // The paint goes straight to the procedure, ahead of queued messages. If the handler does not
    // reach BeginPaint, needsPaint stays set and NextMessage will offer the paint again.
    if (window->visible && window->needsPaint) SendToWindow(window, WM_PAINT, 0, 0);
    return TRUE;
}

// WM_DESTROY is sent while the handle is still valid, so the handler can use it. The queue is
// purged afterwards, which also drops what the handler posted to this window; a PostQuitMessage
// made there survives, being a flag and not a queue entry.
BOOL WINAPI DestroyWindow(HWND window)
{
    if (!IsWindow(window)) return FALSE;
    if (semantics.captureWindow == window) ReleaseCapture();
    if (window->visible) {
        ShowCanvas(window->canvas, false);
        window->visible = false;
    }
    SendToWindow(window, WM_DESTROY, 0, 0);

    DiscardMessagesFor(window);
    StopListening(window);
    auto& all = semantics.windows;
    all.erase(std::remove(all.begin(), all.end(), window), all.end());
    if (semantics.inputWindow == window) semantics.inputWindow = nullptr;
    RemoveCanvas(window->canvas);
    delete window;
    return TRUE;
}

// The canvas keeps its place at the top left; a new size is the canvas's.
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    (void)insertAfter;
    (void)x;
    (void)y;
    if (!IsWindow(window)) return FALSE;
    if (!(flags & SWP_NOSIZE)) {
        cx = std::max(cx, 1);
        cy = std::max(cy, 1);
        // Only a size that really changed is news, else the handler that
        // forces its size would be re-entered for ever.
        if (cx != window->width || cy != window->height) {
            // The new size is stored before WM_SIZE goes out, which is what ends the recursion.
            // With a handler that forces 640x480, a request for 800x600 sends WM_SIZE, the
            // handler's own request sends a second one, and the request made from that one finds
            // the size equal and stops.
            window->width = cx;
            window->height = cy;
            ResizeCanvas(window->canvas, cx, cy);
            // A hidden window is not marked here; ShowWindow asks for its paint when it appears.
            window->needsPaint = window->visible;
            SendToWindow(window, WM_SIZE, 0, MAKELPARAM(cx, cy));
        }
    }
    return TRUE;
}

// Closing runs in steps, each passing through the window's own procedure so that it can step in:
// Alt+F4 posts WM_SYSCOMMAND, that sends WM_CLOSE, and that destroys the window.
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 is the keyboard's way to the close command of the frame.
        if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN) && IsWindow(window) &&
            (window->style & WS_SYSMENU)) {
            PostToWindow(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system's use, so they are
        // masked off before comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendToWindow(window, WM_CLOSE, 0, 0);
        return 0;
    // An unhandled paint must still validate the window, or NextMessage would return WM_PAINT each
    // time the queue ran empty.
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    default:
        return 0;
    }
}

// The paint rectangle is the whole window, from 0,0 to its width and height, since no smaller
// update region is tracked. The device context belongs to the window, so EndPaint has nothing to
// release.
HDC WINAPI BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (!IsWindow(window) || paint == nullptr) return nullptr;
    *paint = PAINTSTRUCT{};
    paint->hdc = &window->dc;
    paint->rcPaint.right = window->width;
    paint->rcPaint.bottom = window->height;
    window->needsPaint = false; // the update region is now valid
    return &window->dc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    (void)paint;
    return IsWindow(window) ? TRUE : FALSE;
}

// An invalid window leaves the present capture as it was. Otherwise the old canvas lets go of the
// pointer before the new one takes it.
HWND WINAPI SetCapture(HWND window)
{
    const HWND previous = CaptureWindow();
    if (!IsWindow(window)) return previous;
    if (previous != nullptr && previous != window) CapturePointer(previous->canvas, false);
    semantics.captureWindow = window;
    CapturePointer(window->canvas, true);
    return previous;
}

BOOL WINAPI ReleaseCapture(void)
{
    if (const HWND window = CaptureWindow()) CapturePointer(window->canvas, false);
    semantics.captureWindow = nullptr;
    return TRUE;
}

// The screen is the page's viewport in device pixels: 1280 CSS pixels at a ratio of 1.5 give 1920.
// Other metrics give 0.
int WINAPI GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return ViewportWidth();
    case SM_CYSCREEN:
        return ViewportHeight();
    default:
        return 0;
    }
}

// Never waits. Without PM_REMOVE the message stays, so the next call can return it again; WM_QUIT
// also gives TRUE, so the caller must look for it in msg.
BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    // The program asks for every message of the thread; filters are not kept.
    (void)window;
    (void)filterMin;
    (void)filterMax;
    if (msg == nullptr || !NextMessage(msg)) return FALSE;
    if (removeMsg & PM_REMOVE) RemoveMessage(*msg);
    return TRUE;
}

BOOL WINAPI GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    (void)window;
    (void)filterMin;
    (void)filterMax;
    if (msg == nullptr) return -1;
    // Nothing runs while nothing comes: the page wakes the program with input.
    while (!NextMessage(msg)) AwaitEvent();
    RemoveMessage(*msg);
    return msg->message == WM_QUIT ? 0 : 1;
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    return (msg != nullptr && TranslateKeyPress(*msg)) ? TRUE : FALSE;
}

// WM_QUIT carries no window and so goes nowhere, as does a message whose window was destroyed
// after it was retrieved.
LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    if (msg == nullptr || !IsWindow(msg->hwnd)) return 0;
    return SendToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Sets a flag instead of queueing, so messages already waiting are delivered before WM_QUIT. A
// second call before then replaces the exit code.
void WINAPI PostQuitMessage(int exitCode)
{
    semantics.quitPosted = true;
    semantics.quitCode = exitCode;
}
