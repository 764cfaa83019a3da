// The SDL 2 backend's internal face: its record of each window's native side,
// its one state record, and the functions its files share. The Win32 meaning
// of windows, messages and the capture is the core's (platform/core/).
#pragma once

#include <SDL.h>

#include <utility>
#include <vector>

#include "platform/core/core.h"

// A window's SDL side, made with its first native window.
struct NativeWindow {
    // native_windows.cpp
    SDL_Window* sdl;
    // pixel_formats.cpp
    int realizedFormat;         // format the native window was created for, 0 for none
    int pixelFormat;            // 0 until SetPixelFormat
    SDL_GLContext spareContext; // made while realizing the format, handed out first
};

struct PlatformGLContext {
    SDL_GLContext context;
    PlatformWindow* window; // the window whose format it was made for
};

struct PlatformIcon {
    SDL_Surface* image; // 32-bit RGBA, owned
};

namespace sdl_backend {

// Everything the backend keeps between calls, in one record: the program's
// process has one (backend_state.cpp), and tests put it back as they found it
// with ResetBackendState. Each part is written only by the file named beside
// it, on the program's thread; others read it through that file's functions.
// What belongs to the process's lifecycle (termination requests, the display
// watch, box processes, Xlib's handlers) is in a record of its own
// (lifecycle_record.h), read by a signal handler and threads of its own.
struct BackendState {
    // pixel_formats.cpp: the formats granted so far (format n is entry n-1).
    std::vector<PIXELFORMATDESCRIPTOR> formats;

    // gl_contexts.cpp: live rendering contexts.
    std::vector<PlatformGLContext*> glContexts;

    // icons.cpp: icons loaded so far by resource id. Like Windows' shared
    // icons they are never destroyed.
    std::vector<std::pair<WORD, PlatformIcon*>> icons;

    // pixel_scale.cpp: pixels per SDL unit on the displays, 0 until measured.
    double displayScale = 0;
};

// Never destroyed, so that what it holds is still there (and reachable) when
// the exit handler shuts SDL down after every static object has gone.
extern BackendState& backend;

// Destroys every window and context, forgets classes, formats and queued
// messages, and drops the events SDL still holds: the platform as the entry
// point first finds it. Icons stay, as they do on Windows.
void ResetBackendState();

// --- Native windows (native_windows.cpp) ---

// The window's SDL window, null while it has none.
SDL_Window* SdlWindowOf(HWND window);
PlatformWindow* WindowFromSdlId(Uint32 id);
// Creates the native window again with the current SDL_GL attributes (GLX
// fixes the visual at creation); false if that fails.
bool RecreateNativeWindow(PlatformWindow* window, bool forOpenGL);

// --- Pixel formats (pixel_formats.cpp) ---

// The window's pixel format, 0 until SetPixelFormat.
int PixelFormatOf(PlatformWindow* window);
// The context made on the window while its format was realized, handed over
// once (null when there is none); the caller owns it.
SDL_GLContext TakeSpareContext(PlatformWindow* window);
// The formats granted so far are forgotten (ResetBackendState).
void ForgetPixelFormats();

// --- Rendering contexts (gl_contexts.cpp) ---

// Deletes every live context, as wglDeleteContext does (ResetBackendState).
void DeleteAllGLContexts();

// --- Events (event_translation.cpp) ---

// Turns one SDL event into the window messages it means.
void TranslateEvent(const SDL_Event& event);
// MK_ flags for SDL's button state and the keyboard's modifiers.
WPARAM MouseKeyFlags(Uint32 buttons);

// --- The pointer while a window holds the capture (pointer_grab.cpp) ---

// How long a wait for events may sleep: -1 (no limit) unless a window holds
// the capture, when the pointer is followed between events.
int CapturedPointerWaitMilliseconds();
// Where the pointer is relative to the capturing window, asked of the window
// system; false when no window holds the capture or the system cannot tell.
bool QueryCapturedPointer(POINT* pointer);
// Reports the pointer's position to the core as a move of the capturing
// window: one that SDL did not deliver, or one the core has posted already.
void FollowCapturedPointer(POINT pointer);

// --- Pixels and SDL's units (pixel_scale.cpp) ---
// The same on X11, logical units on a scaled Wayland output. The program's
// sizes and positions are pixels.
int DisplayUnits(int pixels);
// The displays' scale is measured again when next asked (ResetBackendState).
void ForgetDisplayScale();
int WindowUnits(SDL_Window* window, int pixels);
POINT WindowPixelPoint(SDL_Window* window, int x, int y);

} // namespace sdl_backend
