// The Win32 core's rules, as the web backend needs them until it stands on
// platform/core/ (see core_stand_in.h): window classes, windows and their
// procedures, the thread's queue and its retrieval order, the capture,
// painting. Nothing of the browser here: the backend is reached only through
// the Backend* functions.
//
// Order of retrieval, as on Windows: queued (posted and input) messages in
// arrival order, then the quit message, then paints.
#include "platform/web/core_stand_in.h"

#include <strings.h>

#include <algorithm>
#include <deque>
#include <memory>

namespace win32_core {
namespace {

// The typed characters travel beside the MSG because the program's copy has no field for them.
// TranslateKeyPress gets them back through lastKeyPress.
struct QueuedMessage {
    MSG msg;
    std::string chars; // Windows-1252 characters typed with this key press
};

// The classes are held by pointer because windows keep a raw pointer to theirs, which must stay
// good when the vector grows. The windows are plain pointers: CreateWindowExA allocates them and
// DestroyWindow deletes them. Being in this list is what makes a handle valid, see IsWindow.
struct CoreState {
    std::vector<std::unique_ptr<WindowClass>> classes;
    std::vector<PlatformWindow*> windows;
    HWND activeWindow = nullptr;
    PlatformCursor arrowCursor = {32512};
    HWND captureWindow = nullptr;
    std::deque<QueuedMessage> queue;
    // Quit is a flag and not a queue entry, so it can wait until the queue is empty. Posting it
    // twice gives one WM_QUIT, with the later code.
    bool quitPosted = false;
    int quitCode = 0;
    // The key press removed last, with its characters. It is pending until it is translated or
    // another queued message is removed.
    QueuedMessage lastKeyPress = {};
    bool lastKeyPressPending = false;
    PlatformModule programModule = {0};
};

CoreState core;

// Stamps the message with the time and pointer position of this call. For a posted message that is
// the moment of posting; WM_QUIT and WM_PAINT are made afresh at each look.
MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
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

bool IsKeyPress(UINT message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

// Messages must go before the window's record is deleted, else the queue would hand out a dangling
// handle. A posted quit is unaffected, as it isn't in the queue.
void DiscardMessagesFor(HWND window)
{
    for (auto it = core.queue.begin(); it != core.queue.end();) {
        it = (it->msg.hwnd == window) ? core.queue.erase(it) : it + 1;
    }
}

// The oldest window wins. Until its needsPaint is cleared it is found again at each call, so later
// windows wait for their paint.
HWND WindowNeedingPaint()
{
    for (PlatformWindow* window : core.windows) {
        if (window->visible && window->needsPaint) return window;
    }
    return nullptr;
}

// Only looks; RemoveMessage does the taking. Returns false when there is nothing to report.
bool NextMessage(MSG* msg)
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

// Must follow a NextMessage with nothing queued in between: it takes the front of the queue,
// trusting that msg was copied from there.
void RemoveMessage(const MSG& msg)
{
    if (!core.queue.empty()) {
        // Removing a message that is no key press also clears the pending flag, so a key has to be
        // translated before the next queued message is taken.
        core.lastKeyPressPending = IsKeyPress(core.queue.front().msg.message);
        if (core.lastKeyPressPending) core.lastKeyPress = core.queue.front();
        core.queue.pop_front();
    } else if (msg.message == WM_QUIT) {
        core.quitPosted = false;
    }
    // A paint stays until BeginPaint validates the window.
}

// Returns true when the key typed something. A key that was only peeked at, without removal, has
// not been recorded and yields no characters.
bool TranslateKeyPress(const MSG& msg)
{
    const QueuedMessage& last = core.lastKeyPress;
    // The program hands in its own copy of the message, so window, time and lParam are compared to
    // make sure it is the key press recorded last.
    if (!core.lastKeyPressPending || !IsKeyPress(msg.message) || msg.hwnd != last.msg.hwnd ||
        msg.time != last.msg.time || msg.lParam != last.msg.lParam) {
        return false;
    }
    // Cleared before posting, so translating the same message a second time types nothing more.
    core.lastKeyPressPending = false;
    const std::string& chars = last.chars;
    const UINT charMessage = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The characters come next, before anything queued after the key.
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
        // Pushing to the front reverses the order, hence the backward walk: for "ab", b goes in
        // first, then a before it, and a is retrieved first.
        core.queue.push_front(QueuedMessage{
            MakeMessage(msg.hwnd, charMessage, (WPARAM)(unsigned char)*it, msg.lParam), {}});
    }
    return !chars.empty();
}

// True when the program shows windows and the platform shows none of them.
bool ShownWindowsAllOutOfSight()
{
    bool anyShown = false;
    for (PlatformWindow* window : core.windows) {
        if (!window->visible) continue;
        anyShown = true;
        if (!BackendWindowOutOfSight(window)) return false;
    }
    return anyShown;
}

// Returns false at once when nothing is there, unless windows are shown and all are out of sight:
// then it sleeps until a message comes or the backend can't wait.
bool Peek(MSG* msg, bool remove)
{
    BackendPumpEvents();
    while (!NextMessage(msg)) {
        // Nobody can see a frame drawn now: wait for the next event instead
        // of sending the idle loop round drawing frames for nobody.
        if (!ShownWindowsAllOutOfSight() || BackendWaitForEvent() < 0) return false;
        BackendPumpEvents();
    }
    if (remove) RemoveMessage(*msg);
    return true;
}

// 0x80..0x9F; the five unassigned bytes map to the C1 controls of the same
// value, as Windows does.
const uint16_t highControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Handles code points up to 0xFFFF, enough for Windows-1252, whose highest is 0x2122. The euro
// sign, 0x20AC, takes the last branch and becomes E2 82 AC; 0xE9 takes the middle one and becomes
// C3 A9.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += (char)code;
    } else if (code < 0x800) {
        out += (char)(0xC0 | (code >> 6));
        out += (char)(0x80 | (code & 0x3F));
    } else {
        out += (char)(0xE0 | (code >> 12));
        out += (char)(0x80 | ((code >> 6) & 0x3F));
        out += (char)(0x80 | (code & 0x3F));
    }
}

} // namespace

// Compares addresses without following the pointer, so a handle whose window has been deleted may
// be passed in.
bool IsWindow(HWND window)
{
    const auto& all = core.windows;
    return window != nullptr && std::find(all.begin(), all.end(), window) != all.end();
}

PlatformWindow* WindowOfDC(HDC dc)
{
    for (PlatformWindow* window : core.windows) {
        if (&window->dc == dc) return window;
    }
    return nullptr;
}

// Calls the procedure directly, past the queue. The procedure may destroy the window, so callers
// that go on using it afterwards must check it again.
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(window)) return 0;
    return window->windowClass->info.lpfnWndProc(window, message, wParam, lParam);
}

HWND ActiveWindow()
{
    return IsWindow(core.activeWindow) ? core.activeWindow : nullptr;
}

void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::string typed)
{
    core.queue.push_back(
        QueuedMessage{MakeMessage(window, message, wParam, lParam), std::move(typed)});
}

HWND CaptureWindow()
{
    return IsWindow(core.captureWindow) ? core.captureWindow : nullptr;
}

void PostPointerMessage(HWND window, UINT message, WPARAM keys, POINT at)
{
    // MAKELPARAM keeps 16 bits of each coordinate: x = -5 travels as 0xFFFB, and a reader must
    // take it as signed to get -5 back.
    PostToWindow(window, message, keys, MAKELPARAM(at.x, at.y));
}

std::string Cp1252ToUtf8(const char* text)
{
    std::string out;
    if (text == nullptr) return out;
    // Read as unsigned: where char is signed, bytes from 0x80 up would be negative and miss the
    // table.
    for (const unsigned char* p = (const unsigned char*)text; *p != 0; ++p) {
        AppendUtf8(out, (*p >= 0x80 && *p < 0xA0) ? highControls[*p - 0x80] : *p);
    }
    return out;
}

// The reverse of the table: 0x20AC is found at index 0 and gives 0x80, 0x0192 at index 3 gives
// 0x83.
char CodePointToCp1252(uint32_t code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return (char)code;
    for (int i = 0; i < 32; ++i) {
        if (highControls[i] == code) return (char)(0x80 + i);
    }
    return '?'; // not in the code page
}

HINSTANCE ProgramModule()
{
    return &core.programModule;
}

} // namespace win32_core

using namespace win32_core;

WORD WINAPI RegisterClassA(const WNDCLASSA* wndClass)
{
    if (wndClass == nullptr || wndClass->lpszClassName == nullptr ||
        wndClass->lpfnWndProc == nullptr) {
        return 0;
    }
    for (const auto& existing : core.classes) {
        // Names are compared without regard to case, as in CreateWindowExA, so a name finds at
        // most one class.
        if (strcasecmp(existing->name.c_str(), wndClass->lpszClassName) == 0) return 0;
    }
    auto windowClass = std::make_unique<WindowClass>();
    windowClass->name = wndClass->lpszClassName;
    windowClass->info = *wndClass;
    // The caller's string may go away after the call; the record points to its own copy of the
    // name instead.
    windowClass->info.lpszClassName = windowClass->name.c_str();
    core.classes.push_back(std::move(windowClass));
    // The class's position counted from 1, since 0 means failure.
    return (WORD)core.classes.size();
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // The system's arrow is the one cursor there is.
    if (instance == nullptr && name == IDC_ARROW) return &core.arrowCursor;
    return nullptr;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param)
{
    (void)exStyle;
    (void)parent;
    (void)menu;
    (void)instance;
    (void)param;
    if (className == nullptr) return nullptr;
    const WindowClass* windowClass = nullptr;
    for (const auto& candidate : core.classes) {
        if (strcasecmp(candidate->name.c_str(), className) == 0) windowClass = candidate.get();
    }
    if (windowClass == nullptr) return nullptr;

    auto* window = new PlatformWindow{};
    window->windowClass = windowClass;
    window->title = windowName != nullptr ? windowName : "";
    window->style = style;
    window->x = x;
    window->y = y;
    window->width = std::max(width, 1);
    window->height = std::max(height, 1);
    window->dc.window = window;
    // The native window comes later: with its pixel format, or when shown.
    core.windows.push_back(window);

    // The window is already in the list here, because SendToWindow ignores handles that aren't. A
    // procedure that answers -1 refuses the creation, and the window is taken down again,
    // WM_DESTROY included.
    if (SendToWindow(window, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (style & WS_VISIBLE) ShowWindow(window, SW_SHOW);
    return window;
}

// Any command but SW_HIDE shows the window, makes it active and asks for a paint, even if it was
// visible before. The result tells whether it was visible earlier, not whether the call worked.
BOOL WINAPI ShowWindow(HWND window, int cmdShow)
{
    if (!IsWindow(window)) return FALSE;
    const BOOL wasVisible = window->visible ? TRUE : FALSE;
    if (cmdShow == SW_HIDE) {
        BackendHideWindow(window);
        window->visible = false;
        return wasVisible;
    }
    if (!BackendShowWindow(window)) return wasVisible;
    window->visible = true;
    window->needsPaint = true;
    core.activeWindow = window;
    BackendFocusWindow(window);
    if (!window->shownOnce) {
        // A window learns its size when it is first shown.
        window->shownOnce = true;
        int width = 0;
        int height = 0;
        BackendClientSize(window, &width, &height);
        SendToWindow(window, WM_SIZE, 0, MAKELPARAM(width, height));
    }
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND window)
{
    if (!IsWindow(window)) return FALSE;
    // Sent directly, ahead of whatever is queued. The flag stays set until the procedure calls
    // BeginPaint.
    if (window->visible && window->needsPaint) SendToWindow(window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI DestroyWindow(HWND window)
{
    if (!IsWindow(window) || window->destroying) return FALSE;
    // The procedure may call DestroyWindow again from WM_DESTROY; the flag turns that call away,
    // so the record is deleted once.
    window->destroying = true;
    // Done while the window is still in the list: ReleaseCapture lets go of the pointer only for a
    // valid window.
    if (core.captureWindow == window) ReleaseCapture();
    if (window->visible) {
        BackendHideWindow(window);
        window->visible = false;
    }
    // The window is still valid during WM_DESTROY, so its procedure can use the handle. Messages
    // it posts to the window then are discarded just below.
    SendToWindow(window, WM_DESTROY, 0, 0);

    DiscardMessagesFor(window);
    auto& all = core.windows;
    all.erase(std::remove(all.begin(), all.end(), window), all.end());
    if (core.activeWindow == window) core.activeWindow = nullptr;
    // The backend reads the window's record, so this comes before the delete.
    BackendDestroyWindow(window);
    delete window;
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    (void)insertAfter; // any place in the z order is taken as HWND_TOP: the window is raised
    if (!IsWindow(window)) return FALSE;
    if (!(flags & SWP_NOMOVE)) {
        window->x = x;
        window->y = y;
        BackendMoveWindow(window, x, y);
    }
    bool resized = false;
    if (!(flags & SWP_NOSIZE)) {
        int width = 0;
        int height = 0;
        BackendClientSize(window, &width, &height);
        cx = std::max(cx, 1);
        cy = std::max(cy, 1);
        window->width = cx;
        window->height = cy;
        // Only a size that really changed is news, else the handler that
        // forces its size would be re-entered for ever.
        if (cx != width || cy != height) {
            // The backend may grant another size than asked, so the size is read back. From
            // 800x600, a request for 1024x768 granted as 1000x700 sends WM_SIZE with 1000x700; if
            // the size stays 800x600, no WM_SIZE is sent.
            BackendSizeWindow(window, cx, cy);
            BackendClientSize(window, &cx, &cy);
            resized = cx != width || cy != height;
        }
    }
    if (!(flags & SWP_NOZORDER) && window->visible) BackendRaiseWindow(window);
    if (resized) {
        // A hidden window needs no paint yet; ShowWindow asks for one.
        window->needsPaint = window->visible;
        SendToWindow(window, WM_SIZE, 0, MAKELPARAM(cx, cy));
    }
    return TRUE;
}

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
            // Posted, not sent: the close runs when the program retrieves it, as WM_SYSCOMMAND,
            // then WM_CLOSE, then DestroyWindow, and the procedure can step in at each message.
            PostToWindow(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command itself, so they are masked off before
        // comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendToWindow(window, WM_CLOSE, 0, 0);
        return 0;
    // Validates the window without drawing. Otherwise NextMessage would report the same paint
    // again whenever the queue is empty.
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

// An invalid window leaves the capture where it is. When it moves between windows, the old one
// lets go of the pointer before the new one takes hold.
HWND WINAPI SetCapture(HWND window)
{
    const HWND previous = CaptureWindow();
    if (!IsWindow(window)) return previous;
    if (previous != nullptr && previous != window) BackendHoldPointer(previous, false);
    core.captureWindow = window;
    BackendHoldPointer(window, true);
    return previous;
}

BOOL WINAPI ReleaseCapture(void)
{
    if (const HWND window = CaptureWindow()) BackendHoldPointer(window, false);
    core.captureWindow = nullptr;
    return TRUE;
}

BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    // The program asks for every message of the thread; filters are not kept.
    (void)window;
    (void)filterMin;
    (void)filterMax;
    if (msg == nullptr) return FALSE;
    return Peek(msg, (removeMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Returns 0 for WM_QUIT, 1 for any other message, and -1 for a null msg or when the backend can
// wait for nothing more. As -1 counts as true, a loop should test for more than 0.
BOOL WINAPI GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    (void)window;
    (void)filterMin;
    (void)filterMax;
    if (msg == nullptr) return -1;
    for (;;) {
        if (Peek(msg, true)) return msg->message == WM_QUIT ? 0 : 1;
        // Nothing runs while nothing comes.
        if (BackendWaitForEvent() < 0) return -1;
    }
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    return (msg != nullptr && TranslateKeyPress(*msg)) ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    // The window may have been destroyed since the message was retrieved. WM_QUIT, which has no
    // window, ends here too.
    if (msg == nullptr || !IsWindow(msg->hwnd)) return 0;
    return SendToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void WINAPI PostQuitMessage(int exitCode)
{
    core.quitPosted = true;
    core.quitCode = exitCode;
}
