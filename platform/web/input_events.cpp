// The canvas's pointer and the page's keys as the window's messages.
//
// The pointer comes from the canvas alone, as Pointer Events: the mouse with
// its buttons, and one finger or a pen as the left button (a second finger
// is ignored). While the program holds the capture, the pointer's capture
// sends them there wherever the pointer is, as SetCapture does on Windows.
// Keys come from the page to the active window, never while a box is up (the
// box takes them). Each event posted ends the program's wait for input; so
// does the tab showing again.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "platform/web/backend.h"

// clang-format off
// kind: 0 a press, 1 a move, 2 a release. Positions are the screen's pixels:
// CSS pixels times the device pixel ratio.
EM_JS(void, JsListenToPointer, (int number, void* handle), {
    const canvas = document.getElementById("shell-window-" + number);
    if (!canvas) return;
    const bitOf = [1, 4, 2]; // the buttons mask's bit of each button
    const forward = (event) => {
        if (!event.isPrimary) return;
        const mouse = event.pointerType === "mouse";
        let kind = {pointerdown: 0, pointermove: 1, pointerup: 2, pointercancel: 2}[event.type];
        let button = mouse ? event.button : 0;
        const buttons = mouse ? event.buttons : (event.buttons & 1);
        // A mouse button pressed or let go while another is held comes as a move.
        if (kind === 1 && mouse && button >= 0 && button <= 2) {
            kind = (buttons & bitOf[button]) ? 0 : 2;
        }
        if (kind === 0) window.shellViewer.pointerId = event.pointerId;
        const ratio = window.devicePixelRatio || 1;
        const box = canvas.getBoundingClientRect();
        const flags = buttons | (event.shiftKey ? 8 : 0) | (event.ctrlKey ? 16 : 0);
        if (_WebPointerEvent(handle, kind, kind === 1 ? -1 : button, flags,
                             (event.clientX - box.left) * ratio, (event.clientY - box.top) * ratio,
                             event.clientX * ratio, event.clientY * ratio)) {
            event.preventDefault();
        }
    };
    for (const type of ["pointerdown", "pointermove", "pointerup", "pointercancel"]) {
        canvas.addEventListener(type, forward);
    }
});
// clang-format on

namespace web_backend {
namespace {

using namespace win32_core;

// flags: the buttons held (1 left, 2 right, 4 middle), 8 Shift, 16 Ctrl.
WPARAM PointerKeys(int flags)
{
    WPARAM keys = 0;
    if (flags & 1) keys |= MK_LBUTTON;
    if (flags & 2) keys |= MK_RBUTTON;
    if (flags & 4) keys |= MK_MBUTTON;
    if (flags & 8) keys |= MK_SHIFT;
    if (flags & 16) keys |= MK_CONTROL;
    return keys;
}

UINT ButtonMessage(int button, bool down)
{
    switch (button) {
    case 0:
        return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case 1:
        return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case 2:
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default:
        return 0;
    }
}

} // namespace
} // namespace web_backend

// Called by the canvas's listener; true when the event became a message.
extern "C" EMSCRIPTEN_KEEPALIVE int WebPointerEvent(HWND window, int kind, int button, int flags,
                                                    double x, double y, double screenX,
                                                    double screenY)
{
    using namespace web_backend;
    if (!win32_core::IsWindow(window) || BoxShowing()) return 0;
    backend.lastPointerOnScreen = {(LONG)screenX, (LONG)screenY};
    // Captured positions beyond the canvas travel as signed 16-bit halves.
    const POINT at = {(LONG)(short)x, (LONG)(short)y};
    if (kind == 1) {
        win32_core::ReportPointerMove(window, at, PointerKeys(flags));
    } else {
        const UINT message = ButtonMessage(button, kind == 0);
        if (message == 0) return 0;
        win32_core::ReportPointerButton(window, message, PointerKeys(flags), at);
    }
    InputCame();
    return 1;
}

// A key of the page's on-screen keys (for a screen without a keyboard),
// pressed and let go in the active window as the keyboard's would be: f, p
// or Esc, by virtual key.
extern "C" EMSCRIPTEN_KEEPALIVE void WebTypeKey(int virtualKey)
{
    using namespace web_backend;
    const HWND window = win32_core::ActiveWindow();
    if (window == nullptr || BoxShowing()) return;
    win32_core::KeyStroke key;
    key.virtualKey = (WPARAM)virtualKey;
    key.character = virtualKey == VK_ESCAPE ? 0x1B : (uint32_t)(virtualKey - 'A' + 'a');
    key.characterModified = true;
    win32_core::ReportKeyPress(window, key);
    win32_core::ReportKeyRelease(window, key);
    InputCame();
}

namespace web_backend {
namespace {

using namespace win32_core;

// The first code point of a UTF-8 string, and whether it is the whole string.
bool SingleCodePoint(const char* text, unsigned long* codePoint)
{
    const auto* bytes = (const unsigned char*)text;
    int length = 0;
    if (bytes[0] < 0x80) {
        *codePoint = bytes[0];
        length = 1;
    } else if ((bytes[0] & 0xE0) == 0xC0) {
        *codePoint = bytes[0] & 0x1F;
        length = 2;
    } else if ((bytes[0] & 0xF0) == 0xE0) {
        *codePoint = bytes[0] & 0x0F;
        length = 3;
    } else if ((bytes[0] & 0xF8) == 0xF0) {
        *codePoint = bytes[0] & 0x07;
        length = 4;
    } else {
        return false;
    }
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return false;
        *codePoint = (*codePoint << 6) | (bytes[i] & 0x3F);
    }
    return bytes[0] != 0 && bytes[length] == 0;
}

// The key as the core takes it: the browser's key code is the virtual key,
// and its key the layout's character with Shift, Caps Lock and AltGr applied.
KeyStroke KeyStrokeOf(const EmscriptenKeyboardEvent* event)
{
    KeyStroke key;
    key.virtualKey = event->keyCode;
    unsigned long codePoint = 0;
    key.character = SingleCodePoint(event->key, &codePoint) ? (uint32_t)codePoint : 0;
    key.characterModified = true;
    key.shift = event->shiftKey;
    key.control = event->ctrlKey;
    key.alt = event->altKey;
    key.repeat = event->repeat;
    return key;
}

EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* event, void* userData)
{
    (void)userData;
    const HWND window = ActiveWindow();
    if (window == nullptr || BoxShowing()) return EM_FALSE;
    if (eventType == EMSCRIPTEN_EVENT_KEYDOWN) {
        ReportKeyPress(window, KeyStrokeOf(event));
    } else {
        ReportKeyRelease(window, KeyStrokeOf(event));
    }
    InputCame();
    // The browser keeps its own shortcuts (with Ctrl or Meta) and F keys.
    const WPARAM key = event->keyCode;
    const bool browserKey = event->ctrlKey || event->metaKey || (key >= 0x70 && key <= 0x87);
    return browserKey ? EM_FALSE : EM_TRUE;
}

EM_BOOL OnVisibility(int eventType, const EmscriptenVisibilityChangeEvent* event, void* userData)
{
    (void)eventType;
    (void)event;
    (void)userData;
    InputCame();
    return EM_FALSE;
}

} // namespace

POINT LastPointerOnScreen()
{
    return backend.lastPointerOnScreen;
}

void ListenToCanvas(HWND window, int canvas)
{
    JsListenToPointer(canvas, window);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
}

} // namespace web_backend
