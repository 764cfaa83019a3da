/*
 * Logs each message a test window is sent, then lets the chosen reaction answer it or passes it on
 * to default processing. The log and the reaction are shared by all windows made here.
 */
#include "tests/support/message_recorder.h"

namespace message_recorder {
namespace {

Reaction reaction = nullptr;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logged before the reaction runs, so messages the reaction sends in turn come after this one.
    Log().push_back({window, message, wParam, lParam});
    LRESULT result = 0;
    if (reaction != nullptr && reaction(window, message, wParam, lParam, &result)) {
        return result;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

std::vector<Received>& Log()
{
    static std::vector<Received> log;
    return log;
}

void React(Reaction chosen)
{
    reaction = chosen;
}

HWND MakeWindow(DWORD style, int side)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = "Recording";
    RegisterClassA(&windowClass); // fails harmlessly when registered already
    return CreateWindowExA(0, "Recording", "", style, 0, 0, side, side, nullptr, nullptr, nullptr,
                           nullptr);
}

std::vector<MSG> Drain()
{
    std::vector<MSG> retrieved;
    MSG msg = {};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        retrieved.push_back(msg);
        // WM_QUIT belongs to no window, so it is returned but not dispatched; the loop goes on to
        // whatever was queued behind it.
        if (msg.message == WM_QUIT) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return retrieved;
}

} // namespace message_recorder
