// Window classes, windows and their procedures over SDL windows.
#include <strings.h>

#include <algorithm>
#include <memory>

#include "platform/sdl/backend.h"
#include "platform/sdl/input_focus.h"
#include "platform/sdl/process_lifecycle.h"
#include "platform/sdl/window_manager_states.h"

namespace sdl_backend {

bool IsWindow(HWND window)
{
    const auto& all = backend.windows;
    return window != nullptr && std::find(all.begin(), all.end(), window) != all.end();
}

PlatformWindow* WindowFromSdlId(Uint32 id)
{
    for (PlatformWindow* window : backend.windows) {
        if (window->sdl != nullptr && SDL_GetWindowID(window->sdl) == id) {
            return window;
        }
    }
    return nullptr;
}

PlatformWindow* WindowOfDC(HDC dc)
{
    for (PlatformWindow* window : backend.windows) {
        if (&window->dc == dc) {
            return window;
        }
    }
    return nullptr;
}

LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(window)) {
        return 0;
    }
    return window->windowClass->info.lpfnWndProc(window, message, wParam, lParam);
}

void InvalidateWindow(HWND window)
{
    if (IsWindow(window) && window->visible) {
        window->needsPaint = true;
    }
}

void ActivateWindow(HWND window)
{
    if (!IsWindow(window) || !window->visible) {
        return;
    }
    backend.activeWindow = window;
    // Without a window manager nobody hands the focus back after a dialog.
    FocusWindow(window->sdl);
}

void NoteActiveWindow(HWND window)
{
    if (IsWindow(window)) {
        backend.activeWindow = window;
    }
}

HWND ActiveWindow()
{
    return IsWindow(backend.activeWindow) ? backend.activeWindow : nullptr;
}

static Uint32 NativeFlags(bool forOpenGL)
{
    // Not resizable, whatever the frame style: the window tells the window
    // system that its size is fixed (minimum = maximum size), so that tiling
    // managers float it at that size instead of tiling it. Managers then
    // offer no maximize and no border drags; a sizing that comes anyway
    // still reaches the window procedure as WM_SIZE.
    // Drawn in the screen's pixels on a scaled output, not upscaled.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (forOpenGL) {
        flags |= SDL_WINDOW_OPENGL;
    }
    return flags;
}

// The window's size (in SDL's units) as its minimum and maximum too. SDL
// keeps a size between the two, so the bounds are first widened to take in
// the new size. On Wayland they reach the compositor only once the window
// is shown (SDL 2.26 has no toplevel before), and before its first frame,
// when a compositor decides whether to tile it; on X11 SDL writes them into
// the size hints of a window that is not resizable anyway.
static void FixNativeSize(SDL_Window* sdl, int width, int height)
{
    int maxWidth = 0;
    int maxHeight = 0;
    SDL_GetWindowMaximumSize(sdl, &maxWidth, &maxHeight);
    if (maxWidth > 0 && maxHeight > 0) {
        SDL_SetWindowMaximumSize(sdl, std::max(width, maxWidth), std::max(height, maxHeight));
    }
    SDL_SetWindowMinimumSize(sdl, width, height);
    SDL_SetWindowMaximumSize(sdl, width, height);
}

static void ApplyClassIcon(PlatformWindow* window)
{
    const HICON icon = window->windowClass->info.hIcon;
    if (icon != nullptr && icon->image != nullptr) {
        SDL_SetWindowIcon(window->sdl, icon->image);
    }
}

bool RecreateNativeWindow(PlatformWindow* window, bool forOpenGL)
{
    SDL_Window* replacement =
        SDL_CreateWindow(Cp1252ToUtf8(window->title.c_str()).c_str(), DisplayUnits(window->x),
                         DisplayUnits(window->y), DisplayUnits(window->width),
                         DisplayUnits(window->height), NativeFlags(forOpenGL));
    if (replacement == nullptr) {
        return false;
    }
    if (window->sdl != nullptr) {
        NoteNativeWindowDestroyed(window->sdl);
        SDL_DestroyWindow(window->sdl);
    }
    window->sdl = replacement;
    ApplyClassIcon(window);
    return true;
}

void ReleaseWindowResources(PlatformWindow* window)
{
    if (window->spareContext != nullptr) {
        SDL_GL_DeleteContext(window->spareContext);
        window->spareContext = nullptr;
    }
    if (window->sdl != nullptr) {
        NoteNativeWindowDestroyed(window->sdl);
        SDL_DestroyWindow(window->sdl);
        window->sdl = nullptr;
    }
}

} // namespace sdl_backend

using namespace sdl_backend;

WORD WINAPI RegisterClassA(const WNDCLASSA* wndClass)
{
    if (wndClass == nullptr || wndClass->lpszClassName == nullptr ||
        wndClass->lpfnWndProc == nullptr) {
        return 0;
    }
    for (const auto& existing : backend.classes) {
        if (strcasecmp(existing->name.c_str(), wndClass->lpszClassName) == 0) {
            return 0; // already registered
        }
    }
    auto added = std::make_unique<WindowClass>();
    added->name = wndClass->lpszClassName;
    added->info = *wndClass;
    added->info.lpszClassName = added->name.c_str();
    added->info.lpszMenuName = nullptr;
    backend.classes.push_back(std::move(added));
    return (WORD)(0xC000 + backend.classes.size());
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // Only the system arrow, which is SDL's default cursor.
    if (instance == nullptr && name == IDC_ARROW) {
        return &backend.arrowCursor;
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
    for (const auto& candidate : backend.classes) {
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
    // The native window comes later: its visual depends on the pixel format.
    backend.windows.push_back(window);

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
        SDL_HideWindow(window->sdl);
        window->visible = false;
        return wasVisible;
    }
    if (window->sdl == nullptr && !RecreateNativeWindow(window, false)) {
        return wasVisible;
    }
    SDL_ShowWindow(window->sdl);
    FixNativeSize(window->sdl, WindowUnits(window->sdl, window->width),
                  WindowUnits(window->sdl, window->height));
    window->visible = true;
    window->needsPaint = true;
    ActivateWindow(window);
    if (!window->shownOnce) {
        // A window learns its size when it is first shown.
        window->shownOnce = true;
        int clientWidth = 0;
        int clientHeight = 0;
        SDL_GetWindowSizeInPixels(window->sdl, &clientWidth, &clientHeight);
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
    if (!IsWindow(window)) {
        return FALSE;
    }
    if (backend.captureWindow == window) {
        ReleaseCapture();
    }
    if (backend.pointerWindow == window) {
        backend.pointerWindow = nullptr;
    }
    if (window->visible) {
        SDL_HideWindow(window->sdl);
        window->visible = false;
    }
    SendToWindow(window, WM_DESTROY, 0, 0);

    DiscardMessagesFor(window);
    auto& all = backend.windows;
    all.erase(std::remove(all.begin(), all.end(), window), all.end());
    if (backend.activeWindow == window) {
        backend.activeWindow = nullptr;
    }
    ReleaseWindowResources(window);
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
        if (window->sdl != nullptr) {
            SDL_SetWindowPosition(window->sdl, WindowUnits(window->sdl, x),
                                  WindowUnits(window->sdl, y));
        }
    }
    bool resized = false;
    if (!(flags & SWP_NOSIZE)) {
        int currentWidth = window->width;
        int currentHeight = window->height;
        if (window->sdl != nullptr) {
            SDL_GetWindowSizeInPixels(window->sdl, &currentWidth, &currentHeight);
        }
        cx = std::max(cx, 1);
        cy = std::max(cy, 1);
        window->width = cx;
        window->height = cy;
        const int unitsWide = window->sdl != nullptr ? WindowUnits(window->sdl, cx) : cx;
        const int unitsHigh = window->sdl != nullptr ? WindowUnits(window->sdl, cy) : cy;
        // A maximized or full-screen window takes no size until it leaves
        // that state, as Windows takes it out when a program sizes it.
        if (window->sdl != nullptr) {
            LeaveWindowManagerSizing(window->sdl, unitsWide, unitsHigh);
        }
        if (cx != currentWidth || cy != currentHeight) {
            int newWidth = cx;
            int newHeight = cy;
            if (window->sdl != nullptr) {
                FixNativeSize(window->sdl, unitsWide, unitsHigh);
                SDL_SetWindowSize(window->sdl, unitsWide, unitsHigh);
                SDL_GetWindowSizeInPixels(window->sdl, &newWidth, &newHeight);
            }
            // Only a size that really changed is news (a compositor may hold
            // a full-screen size), else the handler that forces its size
            // would be re-entered for ever.
            resized = newWidth != currentWidth || newHeight != currentHeight;
            cx = newWidth;
            cy = newHeight;
        }
    }
    if (!(flags & SWP_NOZORDER) && window->visible) {
        SDL_RaiseWindow(window->sdl);
    }
    if (!(flags & SWP_NOACTIVATE)) {
        ActivateWindow(window);
    }
    if (resized) {
        InvalidateWindow(window);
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

int WINAPI GetSystemMetrics(int index)
{
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0) {
        return 0;
    }
    switch (index) {
    case SM_CXSCREEN:
        return DisplayPixels(bounds.w);
    case SM_CYSCREEN:
        return DisplayPixels(bounds.h);
    default:
        return 0;
    }
}
