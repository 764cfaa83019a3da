// The canvas's mouse and the page's keys as the window's messages.
//
// Mouse events come from the canvas alone: while the program holds the
// capture, the pointer's capture sends them there wherever the pointer is, as
// SetCapture does on Windows. Keys come from the page to the active window,
// never while a box is up (the box takes them). Each event posted ends the
// program's wait for input; so does the tab showing again.
#include <emscripten/html5.h>

#include "platform/web/backend.h"

namespace web_backend {
namespace {

using namespace win32_core;

// Client pixels are the screen's: CSS pixels times the device pixel ratio.
POINT PointerPosition(const EmscriptenMouseEvent* event)
{
    const double ratio = emscripten_get_device_pixel_ratio();
    backend.lastPointerOnScreen = {(LONG)(event->clientX * ratio), (LONG)(event->clientY * ratio)};
    return {(LONG)(short)(event->targetX * ratio), (LONG)(short)(event->targetY * ratio)};
}

WPARAM MouseFlags(const EmscriptenMouseEvent* event)
{
    WPARAM flags = 0;
    if (event->buttons & 1) flags |= MK_LBUTTON;
    if (event->buttons & 2) flags |= MK_RBUTTON;
    if (event->buttons & 4) flags |= MK_MBUTTON;
    if (event->shiftKey) flags |= MK_SHIFT;
    if (event->ctrlKey) flags |= MK_CONTROL;
    return flags;
}

UINT ButtonMessage(unsigned short button, bool down)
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

EM_BOOL OnMouse(int eventType, const EmscriptenMouseEvent* event, void* userData)
{
    const HWND window = (HWND)userData;
    if (!IsWindow(window) || BoxShowing()) return EM_FALSE;
    UINT message = WM_MOUSEMOVE;
    if (eventType != EMSCRIPTEN_EVENT_MOUSEMOVE) {
        message = ButtonMessage(event->button, eventType == EMSCRIPTEN_EVENT_MOUSEDOWN);
        if (message == 0) return EM_FALSE;
    }
    const POINT at = PointerPosition(event);
    if (message == WM_MOUSEMOVE) {
        ReportPointerMove(window, at, MouseFlags(event));
    } else {
        ReportPointerButton(window, message, MouseFlags(event), at);
    }
    InputCame();
    return EM_TRUE;
}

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
    const std::string target = CanvasSelector(canvas);
    emscripten_set_mousedown_callback(target.c_str(), window, EM_FALSE, OnMouse);
    emscripten_set_mouseup_callback(target.c_str(), window, EM_FALSE, OnMouse);
    emscripten_set_mousemove_callback(target.c_str(), window, EM_FALSE, OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
}

void StopListening(int canvas)
{
    const std::string target = CanvasSelector(canvas);
    emscripten_set_mousedown_callback(target.c_str(), nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseup_callback(target.c_str(), nullptr, EM_FALSE, nullptr);
    emscripten_set_mousemove_callback(target.c_str(), nullptr, EM_FALSE, nullptr);
}

} // namespace web_backend
