// A stand-in for the Win32 core (platform/core/, being split out of the SDL
// backend): the part of core.h and backend_interface.h that the web backend
// uses, with the same names and meanings, so that moving onto the core is
// deleting this header and core_stand_in.cpp and including the core's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// The backend's own record of a window's native side; null until made.
struct NativeWindow;

struct PlatformDeviceContext {
    PlatformWindow* window;
    HPALETTE selectedPalette;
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

bool IsWindow(HWND window);
PlatformWindow* WindowOfDC(HDC dc);
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND ActiveWindow();
// Puts a message at the end of the queue; a key press carries the characters
// it types, which TranslateMessage posts after it.
void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::string typed = {});
HWND CaptureWindow();
// Posts a pointer message to a window, recording the position it carries.
void PostPointerMessage(HWND window, UINT message, WPARAM keys, POINT at);
std::string Cp1252ToUtf8(const char* text);
// One Unicode code point as Windows-1252; '?' where the code page has none.
char CodePointToCp1252(uint32_t code);
HINSTANCE ProgramModule();

// --- What a backend gives the core ---

// Shows the window's native window, making one first if it has none.
bool BackendShowWindow(HWND window);
void BackendHideWindow(HWND window);
// Releases everything native the window has; the window's record goes next.
void BackendDestroyWindow(HWND window);
void BackendClientSize(HWND window, int* width, int* height);
void BackendMoveWindow(HWND window, int x, int y);
void BackendSizeWindow(HWND window, int width, int height);
void BackendRaiseWindow(HWND window);
void BackendFocusWindow(HWND window);
// Whether the platform shows none of the window (a hidden tab).
bool BackendWindowOutOfSight(HWND window);
// Hands the core everything the platform has told so far, without waiting.
void BackendPumpEvents();
// Sleeps until the platform tells something: 1, 0 for nothing, -1 never.
int BackendWaitForEvent();
DWORD BackendMessageTime();
POINT BackendCursorPosition();
// The window has taken the capture (hold) or given it up.
void BackendHoldPointer(HWND window, bool hold);

} // namespace win32_core
