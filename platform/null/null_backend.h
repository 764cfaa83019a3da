// The null backend: the platform contract on the Win32 core with no window
// system behind it. Its events come from a script, its windows and GL
// contexts are records, and any of its steps can be made to fail: the core's
// and the program's own code run as they do over SDL or in a page, in a
// process with no display. Tests drive it through the functions here.
//
// What it records: the boxes shown (MessageBoxA), the swaps and the device
// context of the last, the current GL context, the window holding the
// pointer, and how often the core pumped and waited for events.
// What it answers:
//   events    a script of batches that arrive at once, after a number of
//             swaps since the batch before, or when the core waits for events
//             (the next batch, whatever it was scripted for, so that a missing
//             frame shows in the record rather than as a hang); with nothing
//             left to arrive, a wait ends the session: the quit message, or
//             the failure of the display when Step::Display fails
//   boxes     IDOK, or what the box hook returns
//   formats   one pixel format, 1: true-colour RGBA, double-buffered, 24
//             colour and 16 depth bits (DescribeFormat replaces it)
//   screen    1920 x 1080 (SetScreen replaces it)
//   icons     none: LoadIconA returns null
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace null_backend {

// An event of the platform: what it does to the core when it arrives.
using Event = std::function<void()>;

// A message the platform posts as it is (a palette notice, a close request).
Event Post(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// The pointer over `window` (the capturing window takes it if there is one).
Event PointerMove(HWND window, POINT at, WPARAM keys);
Event PointerButton(HWND window, UINT message, WPARAM keys, POINT at);
// A key pressed, or released, while `window` is active.
Event KeyPress(HWND window, const win32_core::KeyStroke& key);
Event KeyRelease(HWND window, const win32_core::KeyStroke& key);
// The window shows again after something covered it: it needs a paint.
Event Expose(HWND window);
// The window system has sized the window.
Event Size(HWND window, int width, int height);
// The program's quit message, as if it had posted it.
Event Quit(int exitCode = 0);

enum class Arrives { AtOnce, AfterSwaps, WhenWaiting };

struct Arrival {
    Arrives when;
    int swaps; // for AfterSwaps: swaps since the previous batch arrived
    std::vector<Event> events;
};

inline Arrival AtOnce(std::vector<Event> events)
{
    return {Arrives::AtOnce, 0, std::move(events)};
}
inline Arrival AfterSwaps(int swaps, std::vector<Event> events)
{
    return {Arrives::AfterSwaps, swaps, std::move(events)};
}
inline Arrival WhenWaiting(std::vector<Event> events)
{
    return {Arrives::WhenWaiting, 0, std::move(events)};
}

// The steps that can be made to fail, one at a time.
enum class Step {
    Nothing,
    CreateWindow,      // the window system refuses a window: CreateWindowExA fails
    ShowWindow,        // no native window can be shown
    ChoosePixelFormat, // returns 0
    SetPixelFormat,    // returns FALSE
    CreateContext,     // wglCreateContext returns null
    MakeCurrent,       // wglMakeCurrent returns FALSE
    Display,           // the display goes once nothing is scripted: GetMessageA returns -1
};

// Back to the start: the core as a program first finds it (every window
// destroyed, as at the end of a thread), no script, records or hooks,
// nothing failing.
void Reset();

// --- Answers ---------------------------------------------------------------

void Script(std::vector<Arrival> arrivals);
// Drops what the script still holds (a test stopping a loop that runs away).
void DropScript();
bool ScriptDone();

void Fail(Step step);
void DescribeFormat(const PIXELFORMATDESCRIPTOR& format);
void SetScreen(int width, int height);
// Whether the window system shows none of a shown window (minimized).
void SetOutOfSight(bool outOfSight);

// Called at each SwapBuffers, before it counts.
void OnSwap(std::function<void(HDC)> hook);
// Called at each MessageBoxA after it is recorded; returns the box's answer.
struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
void OnBox(std::function<int(const Box&)> hook);
// Called when a window takes the pointer for the capture, or gives it up.
void OnHoldPointer(std::function<void(HWND, bool)> hook);

// --- Records ---------------------------------------------------------------

const std::vector<Box>& Boxes();
int Swaps();
HDC LastSwapped();
HGLRC CurrentContext();
// The window the pointer is held for, or null.
HWND PointerHeldBy();
// The windows the window system shows, oldest first.
std::vector<HWND> ShownWindows();
// How often the core took the platform's events, and how often it slept
// waiting for them.
int Pumps();
int Waits();

} // namespace null_backend
