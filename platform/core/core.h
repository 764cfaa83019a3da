// The Win32 core: the meaning of the contract's windows, messages and mouse
// capture, written once for every backend. A backend hands the core what its
// platform tells (events become posted and sent messages) and gives it native
// windows through backend_interface.h; it reads and changes the core's
// records only through the functions here.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

// A backend's own record of a window's native side (its surface, its GL
// state), defined by the backend; null until the backend makes one.
struct NativeWindow;

struct PlatformDeviceContext {
    PlatformWindow* window;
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
    int x, y, width, height; // outer geometry as last set, in pixels
    PlatformDeviceContext dc;
    bool visible;
    bool shownOnce;
    bool needsPaint;
    bool destroying; // inside DestroyWindow
    NativeWindow* native;
};

namespace win32_core {

// --- Live windows (window_registry.cpp) ---

bool IsWindow(HWND window);
// Live windows, oldest first.
const std::vector<PlatformWindow*>& Windows();
PlatformWindow* WindowOfDC(HDC dc);
// Sends a message straight to a window's procedure.
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Marks the whole client area as needing a paint.
void InvalidateWindow(HWND window);
// Makes the window the one that receives keyboard input.
void ActivateWindow(HWND window);
HWND ActiveWindow();
// Records a window the window system has given the focus to by itself.
void NoteActiveWindow(HWND window);
// A window the window system has sized (a manager's full screen, a
// compositor's configure): its procedure hears the client size in pixels.
void NoteWindowSized(HWND window, int width, int height);

// --- The thread's message queue (message_queue.cpp) ---

// Puts a message at the end of the queue; a key press carries the characters
// it types, which TranslateMessage posts after it.
void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::string typed = {});

// --- The mouse capture (mouse_capture.cpp) ---

// The window holding the capture, or null.
HWND CaptureWindow();
// Posts a pointer message to a window, recording the position it carries.
void PostPointerMessage(HWND window, UINT message, WPARAM keys, POINT at);
// Whether a move to `at` would repeat, for the capturing window, the
// position its last pointer message carried.
bool RepeatsCapturedPointer(HWND window, POINT at);
// Where a pointer message to a window is: for the capturing window, the
// position of the last move it was told of; elsewhere the one given.
POINT CapturedPointerFor(HWND window, POINT given);

// --- Text (text_conversion.cpp) ---

// Windows-1252 to UTF-8, for a platform that speaks UTF-8.
std::string Cp1252ToUtf8(const char* text);
// One Unicode code point as Windows-1252; '?' where the code page has none.
char CodePointToCp1252(uint32_t code);

// --- The core's state (core_state.cpp) ---

// The module handle WinMain gets.
HINSTANCE ProgramModule();
// Destroys every window, forgets classes and queued messages and gives up
// the capture: the core as a program first finds it.
void ResetCoreState();

} // namespace win32_core
