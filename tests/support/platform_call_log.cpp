// The program's platform calls, recorded on their way in (platform_call_log.h).
#include "tests/support/platform_call_log.h"

#include <algorithm>

#include "platform/platform.h"

namespace platform_call_log {
namespace {

// One object holds all the recorder's state, so Clear can reset it by assignment.
struct Log {
    bool on = true;
    std::vector<Call> calls;
    std::function<void(const Call&)> hook;
};

Log& log()
{
    // Made on first use, so a platform call during another file's static initialisation still
    // finds it built.
    static Log instance;
    return instance;
}

std::intptr_t Arg(std::intptr_t value)
{
    return value;
}
template <typename T>
std::intptr_t Arg(T* handle)
{
    return reinterpret_cast<std::intptr_t>(handle);
}

// Each wrapper calls this before its __real_ function, so the log is in order of entry, and a call
// made from inside another comes after it.
template <typename... Args>
void Note(const char* name, Args... args)
{
    // Returns before the Call is built, so nothing is allocated while off.
    if (!log().on) return;
    log().calls.push_back(Call{name, {Arg(args)...}});
    // The call is already logged here: during the first SetCapture the hook sees
    // CallCount("SetCapture") as 1. Its reference lasts only until the log grows or is cleared.
    if (log().hook) log().hook(log().calls.back());
}

} // namespace

void Clear()
{
    log() = Log{};
}

void Record(bool on)
{
    log().on = on;
}

void OnCall(std::function<void(const Call&)> hook)
{
    log().hook = std::move(hook);
}

const std::vector<Call>& Calls()
{
    // A live view, not a copy: later calls show up in it and Clear empties it.
    return log().calls;
}

int CallCount(const char* name)
{
    const auto& calls = log().calls;
    return int(std::count_if(calls.begin(), calls.end(),
                             [name](const Call& c) { return c.name == name; }));
}

} // namespace platform_call_log

using platform_call_log::Note;

// The linker sends the program's calls to __wrap_<name>, and __real_<name>
// is the platform's own function.
extern "C" {

// These must match the platform's signatures by hand, since extern "C" names carry no parameter
// types for the linker to check.
BOOL WINAPI __real_ShowWindow(HWND window, int cmdShow);
HWND WINAPI __real_SetCapture(HWND window);
BOOL WINAPI __real_PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                                UINT removeMsg);
BOOL WINAPI __real_GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
HPALETTE WINAPI __real_CreatePalette(const LOGPALETTE* palette);
HPALETTE WINAPI __real_SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT WINAPI __real_RealizePalette(HDC dc);

BOOL WINAPI __wrap_ShowWindow(HWND window, int cmdShow)
{
    Note("ShowWindow", window, std::intptr_t(cmdShow));
    return __real_ShowWindow(window, cmdShow);
}

HWND WINAPI __wrap_SetCapture(HWND window)
{
    Note("SetCapture", window);
    return __real_SetCapture(window);
}

BOOL WINAPI __wrap_PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                                UINT removeMsg)
{
    // msg is left out: the platform has yet to fill it.
    Note("PeekMessageA", window, std::intptr_t(filterMin), std::intptr_t(filterMax),
         std::intptr_t(removeMsg));
    return __real_PeekMessageA(msg, window, filterMin, filterMax, removeMsg);
}

BOOL WINAPI __wrap_GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    Note("GetMessageA", window, std::intptr_t(filterMin), std::intptr_t(filterMax));
    return __real_GetMessageA(msg, window, filterMin, filterMax);
}

HPALETTE WINAPI __wrap_CreatePalette(const LOGPALETTE* palette)
{
    // A null palette is logged as 0 entries rather than dereferenced, and still passed on.
    Note("CreatePalette", std::intptr_t(palette != nullptr ? palette->palNumEntries : 0));
    return __real_CreatePalette(palette);
}

HPALETTE WINAPI __wrap_SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground)
{
    Note("SelectPalette", dc, palette, std::intptr_t(forceBackground));
    return __real_SelectPalette(dc, palette, forceBackground);
}

UINT WINAPI __wrap_RealizePalette(HDC dc)
{
    Note("RealizePalette", dc);
    return __real_RealizePalette(dc);
}

} // extern "C"
