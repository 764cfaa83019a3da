#include "app/message_loop.h"

#include "state/viewer_state.h"

BOOL RunMessageLoop(MSG* msg)
{
    for (;;) {
        // Frames only while nothing waits: input is never held up by more
        // than the frame in progress.
        while (viewerState.idleHandler != nullptr) {
            if (PeekMessageA(msg, nullptr, 0, 0, PM_NOREMOVE)) {
                break;
            }
            viewerState.idleHandler();
        }
        const BOOL received = GetMessageA(msg, nullptr, 0, 0);
        if (received != 1) {
            return received;
        }
        TranslateMessage(msg);
        DispatchMessageA(msg);
    }
}
