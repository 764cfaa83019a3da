// Internal structures of the web backend, shared by its files. The Win32
// rules (windows, the queue, the capture) are the core's (platform/core/);
// here is what a window is in a page, and the page's calls.
#pragma once

#include <emscripten/html5_webgl.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/backend_interface.h"

struct PlatformGLContext {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webglHandle;
    PlatformWindow* window;
};

struct PlatformIcon {
    WORD resourceId;
};

// A window's native side: a canvas of the page.
struct NativeWindow {
    // native_windows.cpp
    int canvas;        // the page's number for it
    int width, height; // in the screen's pixels
    // gl_contexts.cpp
    int pixelFormat; // 0 until SetPixelFormat
};

namespace web_backend {

// A window's WebGL context, made when its pixel format is set, and the
// rendering context handed out for it.
struct RealizedFormat {
    PlatformWindow* window;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context;
    PIXELFORMATDESCRIPTOR granted;
    PlatformGLContext* handedOut;
    bool started; // the GL subset has been set up on it
};

// Everything the backend keeps between calls, in one record
// (backend_state.cpp). Each part is written only by the file named beside
// it; others read it through that file's functions.
struct WebBackendState {
    std::vector<RealizedFormat> realized;             // gl_contexts.cpp
    std::vector<std::unique_ptr<PlatformIcon>> icons; // icons_and_entry_point.cpp
    POINT lastPointerOnScreen;                        // input_events.cpp
    bool boxShowing;                                  // page.cpp
    bool viewportChanged;                             // native_windows.cpp
};

// Never destroyed: the runtime's exit may still reach a context or an icon.
extern WebBackendState& backend;

// ---- Native windows (native_windows.cpp) -------------------------------------

// The window's canvas, made (hidden) if it has none; its number.
int CanvasOf(HWND window);

// ---- GL contexts (gl_contexts.cpp) -------------------------------------------

// The window's canvas has a new size: its context's viewport follows.
void DrawingBufferResized(PlatformWindow* window);

// ---- The page (page.cpp) -----------------------------------------------------

// The viewport in the screen's pixels.
int ViewportWidth();
int ViewportHeight();
bool PageHidden();
// A canvas of that size in the screen's pixels at the top left of the page,
// hidden; returns its number (never 0).
int CreateCanvas(int width, int height);
void ResizeCanvas(int canvas, int width, int height);
void ShowCanvas(int canvas, bool shown);
void RemoveCanvas(int canvas);
void FocusCanvas(int canvas);
// The canvas's CSS selector, for html5.h.
std::string CanvasSelector(int canvas);
void SetPageTitle(const std::string& utf8);
// Holds the pointer of the press in progress for the canvas (Pointer Events'
// capture), or lets it go.
void CapturePointer(int canvas, bool captured);
// Waits until an input event has come (InputCame); nothing runs meanwhile.
void AwaitInput();
// An event was posted: counted for the page, and the wait ends.
void InputCame();
// Waits for the next animation frame; counts the swap for the page first.
void AwaitAnimationFrame();
// The modal dialog; returns when it is dismissed.
void ShowBox(const std::string& captionUtf8, const std::string& textUtf8, bool error);
bool BoxShowing();

// ---- Input (input_events.cpp) ------------------------------------------------

// The canvas's pointer and the page's keys and visibility become the window's
// messages and wake-ups; the canvas's listeners go with the canvas.
void ListenToCanvas(HWND window, int canvas);
POINT LastPointerOnScreen();

} // namespace web_backend
