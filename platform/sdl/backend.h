// Internal structures of the SDL2 backend, shared by its files.
#pragma once

#include <SDL.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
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
    SDL_GLContext context;
    PlatformWindow* window; // the window whose format it was made for
};

struct PlatformIcon {
    SDL_Surface* image; // 32-bit RGBA, owned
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
    SDL_Window* sdl;
    const WindowClass* windowClass;
    std::string title; // Windows-1252, as given
    DWORD style;
    int x, y, width, height; // outer geometry as last set
    PlatformDeviceContext dc;
    int pixelFormat;            // 0 until SetPixelFormat
    int realizedFormat;         // format the native window was created for, 0 for none
    SDL_GLContext spareContext; // made while realizing the format, handed out first
    bool visible;
    bool shownOnce;
    bool needsPaint;
};

struct QueuedMessage {
    MSG msg;
    std::string chars; // Windows-1252 characters typed with this key press
};

namespace sdl_backend {

// Everything the backend keeps between calls, in one record: the program's
// process has one (backend_state.cpp), and tests put it back as they found it
// with ResetBackendState. Each part is read and written only by the file
// named beside it, on the program's thread. What belongs to the process's
// lifecycle (termination requests, the display watch, box helpers, Xlib's
// handlers) is in a record of its own (process_lifecycle.cpp), read by a
// signal handler and threads of its own.
struct BackendState {
    // window_classes_and_windows.cpp: registered classes and live windows, for handle checks and
    // event routing.
    std::vector<std::unique_ptr<WindowClass>> classes;
    std::vector<PlatformWindow*> windows;
    HWND activeWindow = nullptr;
    // The system arrow, the one cursor LoadCursorA gives.
    PlatformCursor arrowCursor = {32512};

    // mouse_capture.cpp: the window holding the capture, and the pointer's
    // position in the last pointer message posted (to which window).
    HWND captureWindow = nullptr;
    HWND pointerWindow = nullptr;
    POINT pointer = {};

    // message_queue.cpp: the thread's queue, the quit message, and the key
    // press most recently retrieved, for TranslateMessage.
    std::deque<QueuedMessage> queue;
    bool quitPosted = false;
    int quitCode = 0;
    QueuedMessage lastKeyPress = {};
    bool lastKeyPressPending = false;

    // device_contexts_and_pixel_formats.cpp: the formats granted so far (format n is entry n-1).
    std::vector<PIXELFORMATDESCRIPTOR> formats;

    // gl_contexts.cpp: live rendering contexts.
    std::vector<PlatformGLContext*> glContexts;

    // icons.cpp: icons loaded so far by resource id. Like Windows' shared
    // icons they are never destroyed.
    std::vector<std::pair<WORD, PlatformIcon*>> icons;

    // entry_point.cpp: the module handle WinMain gets.
    PlatformModule programModule = {0};

    // pixel_scale.cpp: pixels per SDL unit on the displays, 0 until measured.
    double displayScale = 0;
};

// Never destroyed, so that what it holds is still there (and reachable) when
// the way out shuts SDL down after every static object has gone.
extern BackendState& backend;

// Destroys every window and context, forgets classes, formats and
// queued messages, and drops the events SDL still holds: the backend as the
// entry point first finds it. Icons stay, as they do on Windows.
void ResetBackendState();

// Live windows, for handle checks and event routing.
bool IsWindow(HWND window);
PlatformWindow* WindowFromSdlId(Uint32 id);
PlatformWindow* WindowOfDC(HDC dc);

// Sends a message straight to a window's procedure.
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Puts a message at the end of the thread's queue; a key press carries the
// characters it types, which TranslateMessage posts after it.
void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::string typed = {});

// Turns one SDL event into the window messages it means.
void TranslateEvent(const SDL_Event& event);

// Marks the whole client area as needing a paint.
void InvalidateWindow(HWND window);

// Forgets queued messages for a window about to go.
void DiscardMessagesFor(HWND window);

// Makes the window the one that receives keyboard input.
void ActivateWindow(HWND window);
HWND ActiveWindow();

// Records a window the window system has given the focus to by itself.
void NoteActiveWindow(HWND window);

// The window holding the mouse capture, or null.
HWND CaptureWindow();

// MK_ flags for SDL's button state and the keyboard's modifiers.
WPARAM MouseKeyFlags(Uint32 buttons);

// Records the client position a pointer message posted to a window carries.
void NotePointerMessage(HWND window, int x, int y);

// Whether a move to (x, y) would repeat, for the capturing window, the
// position its last pointer message carried.
bool RepeatsCapturedPointer(HWND window, int x, int y);

// Where a pointer message to a window is: for the capturing window, the
// position of the last move it was told of; elsewhere the one given.
POINT CapturedPointerFor(HWND window, POINT given);

// How long a wait for events may sleep: -1 (no limit) unless a window holds
// the capture, when the pointer is followed between events.
int CapturedPointerWaitMilliseconds();

// Where the pointer is relative to the capturing window, asked of the window
// system; false when no window holds the capture or the system cannot tell.
bool QueryCapturedPointer(POINT* pointer);

// Posts the move to the pointer's position that SDL did not deliver, if the
// capturing window has not heard of that position yet.
void FollowCapturedPointer(POINT pointer);

// Creates the native window again with the current SDL_GL attributes
// (GLX fixes the visual at creation); false if that fails.
bool RecreateNativeWindow(PlatformWindow* window, bool forOpenGL);

void ReleaseWindowResources(PlatformWindow* window);

// Pixels and SDL's units (pixel_scale.cpp): the same on X11, logical units
// on a scaled Wayland output. The program's sizes and positions are pixels.
int DisplayPixels(int units);
int DisplayUnits(int pixels);
int WindowUnits(SDL_Window* window, int pixels);
POINT WindowPixelPoint(SDL_Window* window, int x, int y);

// Windows-1252 <-> UTF-8 at the SDL boundary.
std::string Cp1252ToUtf8(const char* text);
std::string Utf8ToCp1252(const char* text);
// One Unicode code point as Windows-1252; '?' where the code page has none.
char CodePointToCp1252(uint32_t code);

} // namespace sdl_backend
