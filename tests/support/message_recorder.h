// A window whose procedure records every message it is sent, for tests of
// the Win32 core on the null backend, and the loop that drains the queue
// into it as a program's message loop does.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace message_recorder {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

// Every message the recording windows' procedure was sent, in order.
std::vector<Received>& Log();
// Called inside the procedure, before it answers; returns true to answer
// with `*result` instead of default processing.
using Reaction = bool (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
void React(Reaction reaction);

// Registers the recording class (once per core) and makes a window of it.
HWND MakeWindow(DWORD style = WS_OVERLAPPEDWINDOW, int side = 100);

// Takes every message the queue holds, translating and dispatching each, as
// a program's loop does; returns the messages retrieved.
std::vector<MSG> Drain();

} // namespace message_recorder
