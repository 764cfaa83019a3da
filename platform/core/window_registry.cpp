// The live windows: their handles checked, their procedures entered, and
// which of them takes keyboard input.
#include <algorithm>

#include "platform/core/backend_interface.h"
#include "platform/core/core_state.h"

namespace win32_core {

// Keeps the list of live windows and the record of which one is active. A handle counts as live
// while its pointer is in the list, and the lookup compares pointers without following them, so a
// handle already destroyed can be asked about. Sending, invalidating and activating test this
// first and do nothing for a dead window. AddWindow has to run before a window can receive its
// first message, and RemoveWindow ends that.
bool IsWindow(HWND window)
{
    const auto& all = core.windows;
    return window != nullptr && std::find(all.begin(), all.end(), window) != all.end();
}

const std::vector<PlatformWindow*>& Windows()
{
    return core.windows;
}

PlatformWindow* WindowOfDC(HDC dc)
{
    for (PlatformWindow* window : core.windows) {
        if (&window->dc == dc) {
            return window;
        }
    }
    return nullptr;
}

LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A dead window answers 0, the same as a procedure that returns 0, so callers can't tell the
    // two apart.
    if (!IsWindow(window)) {
        return 0;
    }
    return window->windowClass->info.lpfnWndProc(window, message, wParam, lParam);
}

void InvalidateWindow(HWND window)
{
    // A hidden window isn't marked, and loses nothing by it: ShowWindow sets needsPaint itself.
    if (IsWindow(window) && window->visible) {
        window->needsPaint = true;
    }
}

void ActivateWindow(HWND window)
{
    if (!IsWindow(window) || !window->visible) {
        return;
    }
    core.activeWindow = window;
    // Without a window manager nobody hands the focus back after a dialog.
    BackendFocusWindow(window);
}

void NoteActiveWindow(HWND window)
{
    if (IsWindow(window)) {
        core.activeWindow = window;
    }
}

HWND ActiveWindow()
{
    return IsWindow(core.activeWindow) ? core.activeWindow : nullptr;
}

void NoteWindowSized(HWND window, int width, int height)
{
    InvalidateWindow(window);
    SendToWindow(window, WM_SIZE, 0, MAKELPARAM(width, height));
}

void AddWindow(HWND window)
{
    core.windows.push_back(window);
}

void RemoveWindow(HWND window)
{
    auto& all = core.windows;
    all.erase(std::remove(all.begin(), all.end(), window), all.end());
    // Cleared with the entry, so a later window allocated at the same address isn't taken for the
    // active one.
    if (core.activeWindow == window) {
        core.activeWindow = nullptr;
    }
}

} // namespace win32_core
