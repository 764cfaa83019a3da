// The Win32 core: the meaning of the contract's windows, messages and mouse
// capture, written once for every backend. A backend hands the core what its
// platform tells (events become posted and sent messages) and gives it native
// windows through backend_interface.h; it reads and changes the core's
// records only through the functions here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// A backend's own record of a window's native side (its surface, its GL
// state), defined by the backend; null until the backend makes one.
struct NativeWindow;

struct PlatformDeviceContext {
    PlatformWindow* window;
    HPALETTE palette; // the logical palette selected, or null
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

// Puts a message at the end of the queue.
void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// --- The pointer and the mouse capture (mouse_capture.cpp) ---

// The window holding the capture, or null.
HWND CaptureWindow();
// Where pointer input goes: the window holding the capture, else the window
// the platform has the pointer over (null for none).
HWND PointerInputWindow(HWND under);
// The platform tells that the pointer is at `at`, in client pixels of
// `window` (from PointerInputWindow): a WM_MOUSEMOVE, unless the capturing
// window has been told of that position already (a backend that follows
// the pointer between events may report one position twice).
void ReportPointerMove(HWND window, POINT at, WPARAM keys);
// A button went down or up (`message` is WM_[LRM]BUTTON{DOWN,UP}) at `at`.
// For the capturing window it is where the last move it heard of was: a
// platform that dropped moves gives the button an older position.
void ReportPointerButton(HWND window, UINT message, WPARAM keys, POINT at);

// --- Keys (keyboard.cpp) ---

// A key as the platform tells it: its virtual-key code, the character the
// layout gives it as far as the platform knows, and the modifiers held. The
// core makes the key messages and what the key types from these, once for
// every backend.
struct KeyStroke {
    WPARAM virtualKey = 0; // 0 for a key without a code
    BYTE scanCode = 0;
    // The layout's character, Unicode; 0 for none.
    uint32_t character = 0;
    // Whether `character` has Shift, Caps Lock and AltGr applied already (a
    // browser's key) or is the key's unmodified symbol (SDL 2 without text
    // input), to which the core applies them.
    bool characterModified = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool capsLock = false;
    bool repeat = false; // an auto-repeated press
};

// Posts a key press (WM_KEYDOWN, or WM_SYSKEYDOWN for a system key) with
// what it types, for TranslateMessage; and a release.
void ReportKeyPress(HWND window, const KeyStroke& key);
void ReportKeyRelease(HWND window, const KeyStroke& key);

// --- Text (text_conversion.cpp) ---

// Windows-1252 to UTF-8, for a platform that speaks UTF-8.
std::string Cp1252ToUtf8(const char* text);
// One Unicode code point as Windows-1252; '?' where the code page has none.
char CodePointToCp1252(uint32_t code);

// --- Palettes (palettes.cpp) ---

// The entries a logical palette was made with; null for no palette.
const std::vector<PALETTEENTRY>* PaletteEntries(HPALETTE palette);

// --- The core's state (core_state.cpp) ---

// The module handle WinMain gets.
HINSTANCE ProgramModule();
// Destroys every window, forgets classes and queued messages and gives up
// the capture: the core as a program first finds it.
void ResetCoreState();

} // namespace win32_core
