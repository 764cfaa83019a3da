// What a backend gives the Win32 core: native windows, and the events of its
// platform. Every backend implements each function here, once; the core
// calls nothing else of a backend. Sizes and positions are pixels.
#pragma once

#include "platform/core/core.h"

namespace win32_core {

// --- Native windows ---

// A window's record is made: false when the window system refuses another
// window. The native window itself comes later, with the pixel format or
// the first show.
bool BackendCreateWindow(HWND window);
// Shows the window's native window, making one first if it has none (not
// for OpenGL: a pixel format makes its own), at its size, which the window
// system is told is fixed. False when no native window could be made.
bool BackendShowWindow(HWND window);
void BackendHideWindow(HWND window);
// Releases everything native the window has (its native window, contexts
// made for it); the window's record goes next.
void BackendDestroyWindow(HWND window);
// The client area's size as the window system has it; the window's own
// record where it has no native window yet.
void BackendClientSize(HWND window, int* width, int* height);
void BackendMoveWindow(HWND window, int x, int y);
// Asks for a new client size. A window system state that holds the size
// (maximized, full screen) is left first, as Windows leaves it when a
// program sizes a window.
void BackendSizeWindow(HWND window, int width, int height);
// Raises the window above the others, and gives it the keyboard focus.
void BackendRaiseWindow(HWND window);
void BackendFocusWindow(HWND window);
// Whether the window system shows none of the window: minimized, unmapped
// by a window manager, or in a state where the page or compositor hides it.
bool BackendWindowOutOfSight(HWND window);

// --- Events ---

// Hands the core everything the platform has told so far, without waiting.
void BackendPumpEvents();
// Sleeps until the platform tells something, and hands it to the core: 1,
// or 0 when the sleep ended with nothing to tell (the backend may bound it),
// or -1 when the platform can tell nothing any more.
int BackendWaitForEvent();
// A message's time (milliseconds) and the pointer's position on the screen.
DWORD BackendMessageTime();
POINT BackendCursorPosition();

// --- The mouse capture ---

// The window has taken the capture (hold) or given it up: the platform keeps
// the pointer's moves and releases coming to it, outside it too.
void BackendHoldPointer(HWND window, bool hold);

} // namespace win32_core
