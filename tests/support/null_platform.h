// The null platform: every function of platform/platform.h, with no display
// behind it, for tests that run the program's own code (WinMain, the window
// procedure, the message loop, the renderer over the recording GL) without a
// window system. A test links `null_platform` in place of the SDL backend and
// scripts it through the functions below; it defines no platform function of
// its own.
//
// What it records:
//   calls     every platform call in order, by name, with its integer and
//             handle arguments (pointers to records and strings left out)
//   boxes     each MessageBoxA: owner, text, caption, type
//   swaps     how many SwapBuffers, and the device context of the last
//   windows   the classes registered, the windows made and destroyed; the
//             capture; the current rendering context
//   palettes  the entries each was made with
// What it answers:
//   messages  a scripted queue: batches that arrive at once, after a number
//             of swaps since the batch before, or when the program waits in
//             GetMessageA (the next batch, whatever it was scripted for, so a
//             missing frame shows in the record rather than as a hang); with
//             nothing left to arrive GetMessageA returns the quit message
//   failures  one step made to fail (Fail below); GetMessageA's failure is -1
//   boxes     IDOK, or what the box hook returns
//   formats   one pixel format, 1: true-colour RGBA, double-buffered, 24
//             colour and 16 depth bits (DescribeFormat replaces it)
//   screen    1920 x 1080 (GetSystemMetrics)
//   icons     none: LoadIconA and LoadCursorA return null
// As on Windows: CreateWindowExA sends WM_CREATE to the class's procedure
// before it returns (and fails when that returns -1), DestroyWindow sends
// WM_DESTROY, DispatchMessageA calls the message window's procedure,
// PostQuitMessage queues WM_QUIT; every window owns its device context.
// Unlike Windows: ShowWindow, UpdateWindow and SetWindowPos send nothing
// (no WM_SIZE, no WM_PAINT): a test gets exactly the messages it scripts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace null_platform {

struct Call {
    std::string name;
    std::vector<std::intptr_t> args;
};

struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

enum class Arrives { AtOnce, AfterSwaps, WhenWaiting };

struct Arrival {
    Arrives when;
    int swaps; // for AfterSwaps: swaps since the previous batch arrived
    std::vector<MSG> messages;
};

inline Arrival AtOnce(std::vector<MSG> messages)
{
    return {Arrives::AtOnce, 0, std::move(messages)};
}
inline Arrival AfterSwaps(int swaps, std::vector<MSG> messages)
{
    return {Arrives::AfterSwaps, swaps, std::move(messages)};
}
inline Arrival WhenWaiting(std::vector<MSG> messages)
{
    return {Arrives::WhenWaiting, 0, std::move(messages)};
}

// The steps that can be made to fail, one at a time.
enum class Step {
    Nothing,
    RegisterClass,     // RegisterClassA returns 0
    CreateWindow,      // CreateWindowExA returns null, sending nothing
    ChoosePixelFormat, // returns 0
    SetPixelFormat,    // returns FALSE
    CreateContext,     // wglCreateContext returns null
    MakeCurrent,       // wglMakeCurrent returns FALSE
    GetMessage,        // GetMessageA returns -1 once nothing is queued
};

// Back to the start: no windows, classes, script, records or hooks, nothing
// failing. Windows still open are dropped without WM_DESTROY.
void Reset();

// --- Answers ---------------------------------------------------------------

// Appends batches to the message script.
void Script(std::vector<Arrival> arrivals);
// Drops what the script still holds (a test stopping a loop that runs away).
void DropScript();
bool ScriptDone();

// While off, calls are neither logged nor shown to the call hook (the log's
// own allocations stay out of a measurement); everything else is recorded
// and answered as ever. On by default.
void RecordCalls(bool on);

void Fail(Step step);
void DescribeFormat(const PIXELFORMATDESCRIPTOR& format);

// Called at each SwapBuffers, before it counts.
void OnSwap(std::function<void(HDC)> hook);
// Called at each MessageBoxA after it is recorded; returns the box's answer.
void OnBox(std::function<int(const Box&)> hook);
// Called at each platform call after it is recorded (before it acts).
void OnCall(std::function<void(const Call&)> hook);

// --- Records ---------------------------------------------------------------

const std::vector<Call>& Calls();
int CallCount(const char* name);
const std::vector<Box>& Boxes();
int Swaps();
HDC LastSwapped();
HWND Capture();
HGLRC CurrentContext();
// The entries a logical palette was made with.
const std::vector<PALETTEENTRY>& PaletteEntries(HPALETTE palette);
// The windows made and not yet destroyed, oldest first.
std::vector<HWND> Windows();

} // namespace null_platform
