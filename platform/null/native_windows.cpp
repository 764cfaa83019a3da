// Native windows as records: shown or hidden, of the size the program asks,
// on a screen of the size the test sets.
#include "platform/core/backend_interface.h"
#include "platform/null/backend_state.h"

using namespace null_backend;

namespace null_backend {

// Plays the part of the platform's window system by keeping a small native record for each window.
// The record is made when first needed, by showing the window or by touching its pixel format, and
// deleted with the window. Moving, raising and focusing do nothing, and the client size is the
// size the core already stored.
std::vector<HWND> ShownWindows()
{
    std::vector<HWND> shown;
    for (PlatformWindow* window : win32_core::Windows()) {
        if (window->native != nullptr && window->native->shown) {
            shown.push_back(window);
        }
    }
    return shown;
}

} // namespace null_backend

namespace win32_core {

bool BackendCreateWindow(HWND window)
{
    (void)window;
    // On false, CreateWindowExA deletes the window before it is registered, so no message reaches
    // it.
    return !Failing(Step::CreateWindow);
}

bool BackendShowWindow(HWND window)
{
    if (Failing(Step::ShowWindow)) {
        return false;
    }
    // Setting a pixel format may already have made the record; a new one here would leak it and
    // lose that format.
    if (window->native == nullptr) {
        window->native = new NativeWindow{};
    }
    window->native->shown = true;
    return true;
}

void BackendHideWindow(HWND window)
{
    // A window destroyed or hidden before it was ever shown may have no record.
    if (window->native != nullptr) {
        window->native->shown = false;
    }
}

void BackendDestroyWindow(HWND window)
{
    for (const auto& context : backend.contexts) {
        // The context stays in the list until wglDeleteContext, but it can't remain current on a
        // device context that is about to be freed with its window.
        if (context->dc == &window->dc && backend.current == context.get()) {
            backend.current = nullptr;
        }
    }
    delete window->native;
    window->native = nullptr;
}

void BackendClientSize(HWND window, int* width, int* height)
{
    *width = window->width;
    *height = window->height;
}

void BackendMoveWindow(HWND window, int x, int y)
{
    (void)window, (void)x, (void)y;
}

void BackendSizeWindow(HWND window, int width, int height)
{
    (void)window, (void)width, (void)height; // the record has the size already
}

void BackendRaiseWindow(HWND window)
{
    (void)window;
}

void BackendFocusWindow(HWND window)
{
    (void)window;
}

bool BackendWindowOutOfSight(HWND window)
{
    (void)window;
    return backend.outOfSight;
}

void BackendHoldPointer(HWND window, bool hold)
{
    // Recorded before the hook runs, so a hook that asks PointerHeldBy sees the new holder, or
    // null after a release.
    backend.pointerHeldBy = hold ? window : nullptr;
    if (backend.onHoldPointer) {
        backend.onHoldPointer(window, hold);
    }
}

} // namespace win32_core

int WINAPI GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return backend.screenWidth;
    case SM_CYSCREEN:
        return backend.screenHeight;
    default:
        return 0;
    }
}
