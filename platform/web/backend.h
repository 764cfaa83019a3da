// Internal structures of the web backend, shared by its files.
//
// Two halves meet here. The Win32 semantics (win32_semantics.cpp: classes,
// windows and their procedures, the queue and its retrieval order, the
// capture's state) hold nothing of the browser; they are what platform/core/
// is to serve every backend, and go there when it lands. The page's half
// (page.cpp, input_events.cpp, gl_contexts.cpp) is the canvas, the dialog,
// the input and the frames, and reaches the semantics only through the calls
// declared below.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

struct PlatformPalette {
    std::vector<PALETTEENTRY> entries;
};

struct PlatformDeviceContext {
    PlatformWindow* window;
    HPALETTE selectedPalette;
};

struct PlatformGLContext {
    int webglHandle; // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
    PlatformWindow* window;
};

struct PlatformIcon {
    WORD resourceId;
};

struct PlatformCursor {
    int systemId;
};

struct PlatformModule {
    int unused;
};

struct WindowClass {
    std::string name;
    WNDCLASSA info;
};

struct PlatformWindow {
    const WindowClass* windowClass;
    std::string title; // Windows-1252, as given
    DWORD style;
    int width, height; // the canvas's, in the screen's pixels
    PlatformDeviceContext dc;
    int pixelFormat; // 0 until SetPixelFormat
    int canvas;      // the page's number for its canvas, 0 for none
    bool visible;
    bool needsPaint;
};

struct QueuedMessage {
    MSG msg;
    std::string chars; // Windows-1252 characters typed with this key press
};

namespace web_backend {

// ---- The Win32 semantics (win32_semantics.cpp) ------------------------------

bool IsWindow(HWND window);
PlatformWindow* WindowOfDC(HDC dc);
// The one window that takes input: the last shown.
HWND InputWindow();
HWND CaptureWindow();
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Puts a message at the end of the queue; a key press carries the characters
// it types, which TranslateMessage posts after it.
void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::string typed = {});

// ---- The page (page.cpp) -----------------------------------------------------

// The viewport in the screen's pixels.
int ViewportWidth();
int ViewportHeight();
// A canvas of that size in the screen's pixels at the top left of the page,
// hidden; returns its number (never 0).
int CreateCanvas(int width, int height);
void ShowCanvas(int canvas, bool shown);
void ResizeCanvas(int canvas, int width, int height);
void RemoveCanvas(int canvas);
// The canvas's CSS selector, for html5.h.
std::string CanvasSelector(int canvas);
void SetPageTitle(const std::string& utf8);
// Holds the pointer of the press in progress for the canvas (Pointer Events'
// capture), or lets it go.
void CapturePointer(int canvas, bool captured);
// Waits until WakeFromEvent is called; nothing runs meanwhile.
void AwaitEvent();
void WakeFromEvent();
// Waits for the next animation frame; counts the swap for the page first.
void AwaitAnimationFrame();
// The modal dialog; returns when it is dismissed.
void ShowBox(const std::string& captionUtf8, const std::string& textUtf8, bool error);
bool BoxShowing();
// Counted for the page: key presses the program has taken from its queue.
void CountKeyTaken();

// ---- Input (input_events.cpp) ------------------------------------------------

// The canvas's mouse and the page's keys become the window's messages.
void ListenToCanvas(HWND window);
void StopListening(HWND window);

// ---- Text (text_conversion.cpp) ----------------------------------------------

std::string Utf8FromWindows1252(const char* text);
// The Windows-1252 byte of a code point, or 0 when it has none.
unsigned char Windows1252FromCodePoint(unsigned long codePoint);

} // namespace web_backend
