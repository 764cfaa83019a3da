// Window classes and windows: making, showing, sizing and destroying them,
// their default processing, device contexts and painting. Procedures are
// entered synchronously, re-entrantly too: DestroyWindow sends WM_DESTROY,
// ShowWindow and SetWindowPos send WM_SIZE from inside the call.
#include <strings.h>

#include <algorithm>
#include <memory>

#include "platform/core/backend_interface.h"
#include "platform/core/core_state.h"

namespace win32_core {

void ResetWindows()
{
    while (!Windows().empty()) {
        DestroyWindow(Windows().back());
    }
    core.classes.clear();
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
        if (strcasecmp(existing->name.c_str(), wndClass->lpszClassName) == 0) {
            return 0; // already registered
        }
    }
    auto added = std::make_unique<WindowClass>();
    added->name = wndClass->lpszClassName;
    added->info = *wndClass;
    added->info.lpszClassName = added->name.c_str();
    added->info.lpszMenuName = nullptr;
    core.classes.push_back(std::move(added));
    return (WORD)(0xC000 + core.classes.size());
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // Only the system arrow, which is every platform's default cursor.
    if (instance == nullptr && name == IDC_ARROW) {
        return &core.arrowCursor;
    }
    return nullptr;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param)
{
    (void)exStyle;
    (void)instance;
    (void)param;
    if (parent != nullptr || menu != nullptr || className == nullptr) {
        return nullptr; // top-level windows without menus only
    }
    const WindowClass* windowClass = nullptr;
    for (const auto& candidate : core.classes) {
        if (strcasecmp(candidate->name.c_str(), className) == 0) {
            windowClass = candidate.get();
        }
    }
    if (windowClass == nullptr) {
        return nullptr;
    }

    auto* window = new PlatformWindow{};
    window->windowClass = windowClass;
    window->title = windowName != nullptr ? windowName : "";
    window->style = style;
    window->x = x;
    window->y = y;
    window->width = std::max(width, 1);
    window->height = std::max(height, 1);
    window->dc.window = window;
    if (!BackendCreateWindow(window)) {
        delete window;
        return nullptr;
    }
    // The native window comes later: its visual depends on the pixel format.
    AddWindow(window);

    if (SendToWindow(window, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (style & WS_VISIBLE) {
        ShowWindow(window, SW_SHOW);
    }
    return window;
}

BOOL WINAPI ShowWindow(HWND window, int cmdShow)
{
    if (!IsWindow(window)) {
        return FALSE;
    }
    const BOOL wasVisible = window->visible ? TRUE : FALSE;
    if (cmdShow == SW_HIDE) {
        BackendHideWindow(window);
        window->visible = false;
        return wasVisible;
    }
    if (!BackendShowWindow(window)) {
        return wasVisible;
    }
    window->visible = true;
    window->needsPaint = true;
    ActivateWindow(window);
    if (!window->shownOnce) {
        // A window learns its size when it is first shown.
        window->shownOnce = true;
        int clientWidth = 0;
        int clientHeight = 0;
        BackendClientSize(window, &clientWidth, &clientHeight);
        SendToWindow(window, WM_SIZE, 0, MAKELPARAM(clientWidth, clientHeight));
    }
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND window)
{
    if (!IsWindow(window)) {
        return FALSE;
    }
    if (window->visible && window->needsPaint) {
        SendToWindow(window, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL WINAPI DestroyWindow(HWND window)
{
    // A window on its way out (its procedure calling DestroyWindow again from
    // WM_DESTROY) is not destroyed twice: Windows refuses that call too.
    if (!IsWindow(window) || window->destroying) {
        return FALSE;
    }
    window->destroying = true;
    ForgetCaptureOf(window);
    if (window->visible) {
        BackendHideWindow(window);
        window->visible = false;
    }
    SendToWindow(window, WM_DESTROY, 0, 0);

    DiscardMessagesFor(window);
    RemoveWindow(window);
    BackendDestroyWindow(window);
    delete window;
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    (void)insertAfter; // any place in the z order is taken as HWND_TOP: the window is raised
    if (!IsWindow(window)) {
        return FALSE;
    }
    if (!(flags & SWP_NOMOVE)) {
        window->x = x;
        window->y = y;
        BackendMoveWindow(window, x, y);
    }
    bool resized = false;
    if (!(flags & SWP_NOSIZE)) {
        int before[2] = {0, 0};
        BackendClientSize(window, &before[0], &before[1]);
        window->width = std::max(cx, 1);
        window->height = std::max(cy, 1);
        BackendSizeWindow(window, window->width, window->height);
        BackendClientSize(window, &cx, &cy);
        // Only a size that really changed is news (a compositor may hold a
        // full-screen size), else the handler that forces its size would be
        // re-entered for ever.
        resized = cx != before[0] || cy != before[1];
    }
    if (!(flags & SWP_NOZORDER) && window->visible) {
        BackendRaiseWindow(window);
    }
    if (!(flags & SWP_NOACTIVATE)) {
        ActivateWindow(window);
    }
    if (resized) {
        NoteWindowSized(window, cx, cy);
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
            PostToWindow(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SendToWindow(window, WM_CLOSE, 0, 0);
        }
        return 0;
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
    if (!IsWindow(window) || paint == nullptr) {
        return nullptr;
    }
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

HDC WINAPI GetDC(HWND window)
{
    // Every window owns its device context (CS_OWNDC), as the viewer's class asks.
    return IsWindow(window) ? &window->dc : nullptr;
}

int WINAPI ReleaseDC(HWND window, HDC dc)
{
    return (IsWindow(window) && dc == &window->dc) ? 1 : 0;
}

HWND WINAPI WindowFromDC(HDC dc)
{
    return WindowOfDC(dc);
}
