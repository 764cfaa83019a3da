// The platform's events, from the test's script: each batch arrives when it
// is due, and the core takes it as it takes any backend's events.
#include "platform/core/backend_interface.h"
#include "platform/null/backend_state.h"

using namespace null_backend;
using namespace win32_core;

namespace null_backend {
namespace {

void Land()
{
    Arrival arrival = std::move(backend.script.front());
    backend.script.pop_front();
    backend.swapsSinceArrival = 0;
    ++backend.clock;
    for (const Event& event : arrival.events) {
        event();
    }
}

bool Due(const Arrival& next)
{
    return next.when == Arrives::AtOnce ||
           (next.when == Arrives::AfterSwaps && backend.swapsSinceArrival >= next.swaps);
}

} // namespace

Event Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return [=] { PostToWindow(window, message, wParam, lParam); };
}

Event PointerMove(HWND window, POINT at, WPARAM keys)
{
    return [=] {
        backend.pointer = at;
        ReportPointerMove(PointerInputWindow(window), at, keys);
    };
}

Event PointerButton(HWND window, UINT message, WPARAM keys, POINT at)
{
    return [=] {
        backend.pointer = at;
        ReportPointerButton(PointerInputWindow(window), message, keys, at);
    };
}

Event KeyPress(HWND window, const KeyStroke& key)
{
    return [=] { ReportKeyPress(window, key); };
}

Event KeyRelease(HWND window, const KeyStroke& key)
{
    return [=] { ReportKeyRelease(window, key); };
}

Event Expose(HWND window)
{
    return [=] { InvalidateWindow(window); };
}

Event Size(HWND window, int width, int height)
{
    return [=] { NoteWindowSized(window, width, height); };
}

Event Quit(int exitCode)
{
    return [=] { PostQuitMessage(exitCode); };
}

void Script(std::vector<Arrival> arrivals)
{
    for (Arrival& arrival : arrivals) {
        backend.script.push_back(std::move(arrival));
    }
}

void DropScript()
{
    backend.script.clear();
}

bool ScriptDone()
{
    return backend.script.empty();
}

} // namespace null_backend

void win32_core::BackendPumpEvents()
{
    ++backend.pumps;
    while (!backend.script.empty() && Due(backend.script.front())) {
        Land();
    }
}

// A program that waits gets the next batch, whatever it was scripted for;
// after the last one the session ends.
int win32_core::BackendWaitForEvent()
{
    ++backend.waits;
    if (!backend.script.empty()) {
        Land();
        return 1;
    }
    if (Failing(Step::Display)) {
        return -1;
    }
    PostQuitMessage(0);
    return 1;
}

DWORD win32_core::BackendMessageTime()
{
    return backend.clock;
}

POINT win32_core::BackendCursorPosition()
{
    return backend.pointer;
}
