// The null platform (see null_platform.h). One object file: a test that asks
// for any platform function gets all of them, and defines none itself.
#include "tests/support/null_platform.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

// An HDC points at one of these. It is part of its window, so GetDC and BeginPaint hand out the
// same one, there is nothing to free, and it is gone once the window is destroyed.
struct PlatformDeviceContext {
    HWND window;
    int pixelFormat; // 0 until SetPixelFormat
};

// The address of this object is the HWND. The list holds it by unique_ptr, so the address stays
// put while the list grows.
struct PlatformWindow {
    WNDPROC procedure;
    std::string title;
    PlatformDeviceContext deviceContext;
};

struct PlatformGLContext {
    HDC deviceContext;
};

struct PlatformPalette {
    std::vector<PALETTEENTRY> entries;
};

namespace null_platform {
namespace {

PIXELFORMATDESCRIPTOR TrueColourFormat()
{
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cRedBits = format.cGreenBits = format.cBlueBits = 8;
    // Red takes bits 16 to 23 and green 8 to 15; blue keeps the shift of 0 from the initialiser,
    // which makes up the 24 colour bits.
    format.cRedShift = 16;
    format.cGreenShift = 8;
    format.cDepthBits = 16;
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

// All that the platform remembers, in one object so that Reset can replace it whole. Contexts and
// palettes are kept until then, so a context handle the program has deleted still points at a live
// object.
struct State {
    std::map<std::string, WNDPROC> classes;
    std::vector<std::unique_ptr<PlatformWindow>> windows;
    std::vector<std::unique_ptr<PlatformGLContext>> contexts;
    std::vector<std::unique_ptr<PlatformPalette>> palettes;
    HGLRC current = nullptr;
    HWND capture = nullptr;

    std::deque<Arrival> script;
    std::deque<MSG> queue;
    int swapsSinceArrival = 0;

    Step failing = Step::Nothing;
    PIXELFORMATDESCRIPTOR format = TrueColourFormat();

    std::function<void(HDC)> onSwap;
    std::function<int(const Box&)> onBox;
    std::function<void(const Call&)> onCall;

    bool recordCalls = true;
    std::vector<Call> calls;
    std::vector<Box> boxes;
    int swaps = 0;
    HDC lastSwapped = nullptr;
};

State& state()
{
    static State s;
    return s;
}

std::intptr_t Arg(std::intptr_t value)
{
    return value;
}
// A handle is logged as its address, so a test can compare it with the handle it holds.
template <typename T>
std::intptr_t Arg(T* handle)
{
    return reinterpret_cast<std::intptr_t>(handle);
}

template <typename... Args>
void Record(const char* name, Args... args)
{
    // With recording off, the OnCall hook is not run either.
    if (!state().recordCalls) return;
    state().calls.push_back(Call{name, {Arg(args)...}});
    // Functions record on entry, so the hook sees the state from before the call takes effect. A
    // platform function called inside the hook is recorded too and enters the hook again.
    if (state().onCall) state().onCall(state().calls.back());
}

bool Failing(Step step)
{
    return state().failing == step;
}

// Compares addresses without following the handle, so null or a destroyed window gives nullptr.
PlatformWindow* Find(HWND window)
{
    for (const auto& w : state().windows)
        if (w.get() == window) return w.get();
    return nullptr;
}

// The script must not be empty. Zeroing the swap count makes the next batch count its swaps from
// this landing, not from the start.
void Land()
{
    State& s = state();
    for (const MSG& m : s.script.front().messages) s.queue.push_back(m);
    s.script.pop_front();
    s.swapsSinceArrival = 0;
}

// Lands what is due; a waiting program receives the next batch whatever it
// was scripted for.
void LandDue(bool programWaits)
{
    State& s = state();
    // Batches land strictly in order, and one that is not due holds back those behind it. With
    // AtOnce, AfterSwaps 2, AtOnce, the first call lands one batch and stops; a call after two
    // swaps lands the other two.
    while (!s.script.empty()) {
        const Arrival& next = s.script.front();
        const bool due = next.when == Arrives::AtOnce ||
                         (next.when == Arrives::AfterSwaps && s.swapsSinceArrival >= next.swaps) ||
                         programWaits;
        if (!due) return;
        Land();
        // One batch answers one wait; those behind it keep their own conditions.
        if (programWaits) return;
    }
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PlatformWindow* w = Find(window);
    // Goes straight to the procedure, past the queue. The procedure may destroy its own window, so
    // w must not be used after the call.
    return w != nullptr ? w->procedure(window, message, wParam, lParam) : 0;
}

} // namespace

void Reset()
{
    // Frees the windows without sending WM_DESTROY, and drops the script, the queue, the hooks and
    // the failing step. Handles from before must not be used afterwards.
    state() = State{};
}

void Script(std::vector<Arrival> arrivals)
{
    // Goes behind whatever is left of an earlier script.
    for (Arrival& a : arrivals) state().script.push_back(std::move(a));
}

void DropScript()
{
    // Messages that have already landed stay in the queue.
    state().script.clear();
}

bool ScriptDone()
{
    // True once the last batch has landed; its messages may still be waiting in the queue.
    return state().script.empty();
}

void RecordCalls(bool on)
{
    state().recordCalls = on;
}

void Fail(Step step)
{
    state().failing = step;
}

void DescribeFormat(const PIXELFORMATDESCRIPTOR& format)
{
    state().format = format;
}

void OnSwap(std::function<void(HDC)> hook)
{
    state().onSwap = std::move(hook);
}

void OnBox(std::function<int(const Box&)> hook)
{
    state().onBox = std::move(hook);
}

void OnCall(std::function<void(const Call&)> hook)
{
    state().onCall = std::move(hook);
}

const std::vector<Call>& Calls()
{
    return state().calls;
}

int CallCount(const char* name)
{
    const auto& calls = state().calls;
    return int(std::count_if(calls.begin(), calls.end(),
                             [name](const Call& c) { return c.name == name; }));
}

const std::vector<Box>& Boxes()
{
    return state().boxes;
}

int Swaps()
{
    return state().swaps;
}

HDC LastSwapped()
{
    return state().lastSwapped;
}

HWND Capture()
{
    return state().capture;
}

HGLRC CurrentContext()
{
    return state().current;
}

const std::vector<PALETTEENTRY>& PaletteEntries(HPALETTE palette)
{
    // The reference holds until Reset; making more palettes does not move this one.
    return palette->entries;
}

std::vector<HWND> Windows()
{
    // A copy, in order of creation, so a test can destroy windows while walking through it.
    std::vector<HWND> windows;
    for (const auto& w : state().windows) windows.push_back(w.get());
    return windows;
}

} // namespace null_platform

using null_platform::Record;
using null_platform::state;

extern "C" {

// --- Windows and classes -----------------------------------------------------

WORD WINAPI RegisterClassA(const WNDCLASSA* wndClass)
{
    Record("RegisterClassA");
    if (null_platform::Failing(null_platform::Step::RegisterClass)) return 0;
    // Registering a name again succeeds and replaces the procedure for later windows; windows
    // already made keep the one they were given.
    state().classes[wndClass->lpszClassName] = wndClass->lpfnWndProc;
    return WORD(0xC000 + state().classes.size());
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name)
{
    // A resource number is logged as such; a name given as a string is logged as 0, as its address
    // could change from run to run.
    Record("LoadIconA", instance, std::intptr_t(IS_INTRESOURCE(name) ? LOWORD(name) : 0));
    return nullptr; // no icons without a display: the class goes without one
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    Record("LoadCursorA", instance, std::intptr_t(IS_INTRESOURCE(name) ? LOWORD(name) : 0));
    return nullptr;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID)
{
    Record("CreateWindowExA", std::intptr_t(exStyle), std::intptr_t(style), std::intptr_t(x),
           std::intptr_t(y), std::intptr_t(width), std::intptr_t(height), parent, menu, instance);
    if (null_platform::Failing(null_platform::Step::CreateWindow)) return nullptr;
    const auto found = state().classes.find(className);
    if (found == state().classes.end()) return nullptr;
    auto window = std::make_unique<PlatformWindow>();
    window->procedure = found->second;
    window->title = windowName != nullptr ? windowName : "";
    window->deviceContext = {window.get(), 0};
    // Taken before the move below leaves the pointer empty.
    const HWND handle = window.get();
    // The window must be listed before WM_CREATE goes out: Send looks up the procedure there, and
    // the procedure may already call GetDC for this window.
    state().windows.push_back(std::move(window));
    // An answer of -1 refuses the window. It is then destroyed, WM_DESTROY included, and the
    // caller gets null.
    if (null_platform::Send(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    return handle;
}

BOOL WINAPI ShowWindow(HWND window, int cmdShow)
{
    Record("ShowWindow", window, std::intptr_t(cmdShow));
    return FALSE; // was hidden before
}

BOOL WINAPI UpdateWindow(HWND window)
{
    Record("UpdateWindow", window);
    return null_platform::Find(window) != nullptr;
}

BOOL WINAPI DestroyWindow(HWND window)
{
    Record("DestroyWindow", window);
    if (null_platform::Find(window) == nullptr) return FALSE;
    // Sent while the window is still listed, so its procedure can still use the window and its
    // device context; removal comes last.
    null_platform::Send(window, WM_DESTROY, 0, 0);
    if (state().capture == window) state().capture = nullptr;
    // Messages queued for the window stay in the queue; dispatched later, they find no window and
    // return 0.
    auto& windows = state().windows;
    windows.erase(std::find_if(windows.begin(), windows.end(),
                               [window](const auto& w) { return w.get() == window; }));
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Record("SetWindowPos", window, insertAfter, std::intptr_t(x), std::intptr_t(y),
           std::intptr_t(cx), std::intptr_t(cy), std::intptr_t(flags));
    return null_platform::Find(window) != nullptr;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only logs. Unlike the real one it does not destroy the window on WM_CLOSE.
    Record("DefWindowProcA", window, std::intptr_t(message), std::intptr_t(wParam), lParam);
    return 0;
}

HDC WINAPI BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    Record("BeginPaint", window);
    *paint = PAINTSTRUCT{};
    PlatformWindow* w = null_platform::Find(window);
    paint->hdc = w != nullptr ? &w->deviceContext : nullptr;
    return paint->hdc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT*)
{
    Record("EndPaint", window);
    return TRUE;
}

HWND WINAPI SetCapture(HWND window)
{
    Record("SetCapture", window);
    const HWND previous = state().capture;
    // Neither this nor ReleaseCapture sends WM_CAPTURECHANGED.
    state().capture = window;
    return previous;
}

BOOL WINAPI ReleaseCapture(void)
{
    Record("ReleaseCapture");
    state().capture = nullptr;
    return TRUE;
}

int WINAPI GetSystemMetrics(int index)
{
    Record("GetSystemMetrics", std::intptr_t(index));
    // A fixed screen gives fixed results: a window 800 wide, centred, starts at (1920 - 800) / 2 =
    // 560.
    switch (index) {
    case SM_CXSCREEN:
        return 1920;
    case SM_CYSCREEN:
        return 1080;
    default:
        return 0;
    }
}

// --- Message queue -----------------------------------------------------------

BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    Record("PeekMessageA", window, std::intptr_t(filterMin), std::intptr_t(filterMax),
           std::intptr_t(removeMsg));
    // Lands only what is due, so a program that draws whenever the queue is empty gets its
    // messages after the scripted number of swaps. The window and the filter are logged but not
    // applied.
    null_platform::LandDue(false);
    auto& queue = state().queue;
    if (queue.empty()) return FALSE;
    *msg = queue.front();
    // Without PM_REMOVE the message stays in front and the next call returns it again.
    if (removeMsg & PM_REMOVE) queue.pop_front();
    return TRUE;
}

BOOL WINAPI GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    Record("GetMessageA", window, std::intptr_t(filterMin), std::intptr_t(filterMax));
    null_platform::LandDue(false);
    auto& queue = state().queue;
    // The real call would block here; the next batch is brought forward instead.
    if (queue.empty()) null_platform::LandDue(true);
    // Still nothing to give, so the program is told to quit with code 0 and its loop ends instead
    // of hanging the test. A failing GetMessage step shows only here, once the queue has run dry.
    if (queue.empty()) {
        if (null_platform::Failing(null_platform::Step::GetMessage)) return -1;
        *msg = MSG{};
        msg->message = WM_QUIT;
        return 0;
    }
    *msg = queue.front();
    queue.pop_front();
    return msg->message == WM_QUIT ? 0 : 1;
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    Record("TranslateMessage", std::intptr_t(msg->message));
    return FALSE; // makes no WM_CHAR: a test scripts the ones it wants
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    Record("DispatchMessageA", msg->hwnd, std::intptr_t(msg->message));
    return null_platform::Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void WINAPI PostQuitMessage(int exitCode)
{
    Record("PostQuitMessage", std::intptr_t(exitCode));
    MSG quit = {};
    quit.message = WM_QUIT;
    quit.wParam = WPARAM(exitCode);
    // Goes to the back, so messages already queued are handled before the loop sees the quit.
    state().queue.push_back(quit);
}

// --- Dialogs -----------------------------------------------------------------

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    Record("MessageBoxA", owner, std::intptr_t(type));
    state().boxes.push_back(
        {owner, text != nullptr ? text : "", caption != nullptr ? caption : "", type});
    // The box is stored before the hook sees it. Without a hook the answer is IDOK, even for a box
    // with Yes and No buttons.
    return state().onBox ? state().onBox(state().boxes.back()) : IDOK;
}

// --- Device contexts, pixel formats and palettes -----------------------------

HDC WINAPI GetDC(HWND window)
{
    Record("GetDC", window);
    PlatformWindow* w = null_platform::Find(window);
    return w != nullptr ? &w->deviceContext : nullptr;
}

int WINAPI ReleaseDC(HWND window, HDC dc)
{
    Record("ReleaseDC", window, dc);
    return 1;
}

HWND WINAPI WindowFromDC(HDC dc)
{
    Record("WindowFromDC", dc);
    return dc != nullptr ? dc->window : nullptr;
}

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR*)
{
    Record("ChoosePixelFormat", dc);
    // Format 1 is the only one, and SetPixelFormat refuses any other; 0 means failure. The
    // requested descriptor is ignored.
    return null_platform::Failing(null_platform::Step::ChoosePixelFormat) ? 0 : 1;
}

BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*)
{
    Record("SetPixelFormat", dc, std::intptr_t(format));
    if (null_platform::Failing(null_platform::Step::SetPixelFormat) || format != 1 ||
        dc == nullptr) {
        return FALSE;
    }
    dc->pixelFormat = format;
    return TRUE;
}

int WINAPI GetPixelFormat(HDC dc)
{
    Record("GetPixelFormat", dc);
    return dc != nullptr ? dc->pixelFormat : 0;
}

int WINAPI DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd)
{
    Record("DescribePixelFormat", dc, std::intptr_t(format), std::intptr_t(bytes));
    // Filled only when the buffer holds the whole structure. The count is returned either way, so
    // a null pfd can be passed to ask for it alone.
    if (pfd != nullptr && bytes >= sizeof(PIXELFORMATDESCRIPTOR)) *pfd = state().format;
    return 1; // the number of formats
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette)
{
    Record("CreatePalette", std::intptr_t(palette->palNumEntries));
    state().palettes.push_back(std::make_unique<PlatformPalette>());
    // palPalEntry is declared with one element, but palNumEntries of them must follow the header.
    // They are copied, so the caller may free its block afterwards.
    state().palettes.back()->entries.assign(palette->palPalEntry,
                                            palette->palPalEntry + palette->palNumEntries);
    return state().palettes.back().get();
}

HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground)
{
    Record("SelectPalette", dc, palette, std::intptr_t(forceBackground));
    return nullptr;
}

UINT WINAPI RealizePalette(HDC dc)
{
    Record("RealizePalette", dc);
    return 0;
}

BOOL WINAPI UnrealizeObject(HGDIOBJ object)
{
    Record("UnrealizeObject", object);
    return TRUE;
}

BOOL WINAPI SwapBuffers(HDC dc)
{
    Record("SwapBuffers", dc);
    // The hook runs before the counts go up: during the first swap Swaps() still returns 0.
    if (state().onSwap) state().onSwap(dc);
    ++state().swaps;
    ++state().swapsSinceArrival;
    state().lastSwapped = dc;
    return TRUE;
}

// --- OpenGL rendering contexts -----------------------------------------------

HGLRC WINAPI wglCreateContext(HDC dc)
{
    Record("wglCreateContext", dc);
    // Does not require that a pixel format was set first; a test can check that order in the
    // recorded calls.
    if (null_platform::Failing(null_platform::Step::CreateContext) || dc == nullptr) {
        return nullptr;
    }
    state().contexts.push_back(std::make_unique<PlatformGLContext>(PlatformGLContext{dc}));
    return state().contexts.back().get();
}

BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context)
{
    Record("wglMakeCurrent", dc, context);
    if (null_platform::Failing(null_platform::Step::MakeCurrent)) return FALSE;
    // A null context leaves none current. When the step fails, the line above returns first and
    // the former context stays current.
    state().current = context;
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC context)
{
    Record("wglDeleteContext", context);
    // Otherwise CurrentContext would go on returning a handle the program has given up.
    if (state().current == context) state().current = nullptr;
    return TRUE;
}

} // extern "C"
