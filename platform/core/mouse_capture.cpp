// The pointer and the mouse capture: while a window holds the capture, every
// move of the pointer and the release of its button reach that window,
// outside it too. The backend keeps the platform's pointer coming
// (BackendHoldPointer) and reports it; the core keeps who holds the capture
// and the position the last pointer message carried, so that no move is
// posted twice where a backend follows the pointer between events.
#include "platform/core/backend_interface.h"
#include "platform/core/core_state.h"

namespace win32_core {

HWND CaptureWindow()
{
    return IsWindow(core.captureWindow) ? core.captureWindow : nullptr;
}

HWND PointerInputWindow(HWND under)
{
    const HWND captured = CaptureWindow();
    return captured != nullptr ? captured : under;
}

static void PostPointerMessage(HWND window, UINT message, WPARAM keys, POINT at)
{
    PostToWindow(window, message, keys, MAKELPARAM(at.x, at.y));
    core.pointerWindow = window;
    core.pointer = at;
}

// Whether the window holds the capture and the last pointer message went to it.
static bool CapturingWindowHeardLast(HWND window)
{
    return window != nullptr && window == CaptureWindow() && window == core.pointerWindow;
}

void ReportPointerMove(HWND window, POINT at, WPARAM keys)
{
    if (!IsWindow(window)) {
        return;
    }
    if (CapturingWindowHeardLast(window) && core.pointer.x == at.x && core.pointer.y == at.y) {
        return;
    }
    PostPointerMessage(window, WM_MOUSEMOVE, keys, at);
}

void ReportPointerButton(HWND window, UINT message, WPARAM keys, POINT at)
{
    if (!IsWindow(window)) {
        return;
    }
    PostPointerMessage(window, message, keys, CapturingWindowHeardLast(window) ? core.pointer : at);
}

void ForgetCaptureOf(HWND window)
{
    if (core.captureWindow == window) {
        ReleaseCapture();
    }
    if (core.pointerWindow == window) {
        core.pointerWindow = nullptr;
    }
}

void ResetCapture()
{
    core.captureWindow = nullptr;
    core.pointerWindow = nullptr;
    core.pointer = {};
}

} // namespace win32_core

using namespace win32_core;

HWND WINAPI SetCapture(HWND window)
{
    const HWND previous = core.captureWindow;
    if (!IsWindow(window)) {
        return previous;
    }
    core.captureWindow = window;
    BackendHoldPointer(window, true);
    return previous;
}

BOOL WINAPI ReleaseCapture(void)
{
    if (core.captureWindow != nullptr) {
        const HWND window = core.captureWindow;
        core.captureWindow = nullptr;
        BackendHoldPointer(window, false);
    }
    return TRUE;
}
