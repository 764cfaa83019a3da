// Windows as canvases: what the core asks of a backend's native windows. A
// canvas sits at the top left of the page whatever position the program
// asks for; its size is the window's, in the screen's pixels.
#include <emscripten/emscripten.h>

#include "platform/web/backend.h"

namespace web_backend {

int CanvasOf(HWND window)
{
    if (window->native == nullptr) {
        const int canvas = CreateCanvas(window->width, window->height);
        window->native = new NativeWindow{canvas, window->width, window->height, 0};
        ListenToCanvas(window, canvas);
    }
    return window->native->canvas;
}

} // namespace web_backend

namespace win32_core {

using namespace web_backend;

bool BackendCreateWindow(HWND window)
{
    (void)window; // its canvas comes with the pixel format or the first show
    return true;
}

bool BackendShowWindow(HWND window)
{
    const int canvas = CanvasOf(window);
    ShowCanvas(canvas, true);
    SetPageTitle(Cp1252ToUtf8(window->title.c_str()));
    return true;
}

void BackendHideWindow(HWND window)
{
    if (window->native != nullptr) ShowCanvas(window->native->canvas, false);
}

void BackendDestroyWindow(HWND window)
{
    if (window->native == nullptr) return;
    StopListening(window->native->canvas);
    RemoveCanvas(window->native->canvas);
    delete window->native;
    window->native = nullptr;
}

void BackendClientSize(HWND window, int* width, int* height)
{
    *width = window->native != nullptr ? window->native->width : window->width;
    *height = window->native != nullptr ? window->native->height : window->height;
}

void BackendMoveWindow(HWND window, int x, int y)
{
    // A page has one place for its window: the top left.
    (void)window;
    (void)x;
    (void)y;
}

void BackendSizeWindow(HWND window, int width, int height)
{
    if (window->native == nullptr) return;
    window->native->width = width;
    window->native->height = height;
    ResizeCanvas(window->native->canvas, width, height);
}

void BackendRaiseWindow(HWND window)
{
    (void)window; // one canvas, above the page
}

void BackendFocusWindow(HWND window)
{
    if (window->native != nullptr) FocusCanvas(window->native->canvas);
}

// A hidden tab shows nothing: the loop then waits for input (or for the tab
// to show again) instead of drawing.
bool BackendWindowOutOfSight(HWND window)
{
    (void)window;
    return PageHidden();
}

void BackendPumpEvents()
{
    // The page's events are posted as they come (input_events.cpp).
}

int BackendWaitForEvent()
{
    AwaitInput();
    return 1;
}

DWORD BackendMessageTime()
{
    return (DWORD)emscripten_get_now();
}

POINT BackendCursorPosition()
{
    return LastPointerOnScreen();
}

void BackendHoldPointer(HWND window, bool hold)
{
    if (window->native != nullptr) CapturePointer(window->native->canvas, hold);
}

} // namespace win32_core

int WINAPI GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return web_backend::ViewportWidth();
    case SM_CYSCREEN:
        return web_backend::ViewportHeight();
    default:
        return 0;
    }
}
