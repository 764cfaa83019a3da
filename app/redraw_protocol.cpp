/*
 * Repeated redraw requests share one idle slot, so they coalesce.
 */
#include "app/redraw_protocol.h"

#include "render/frame_rendering.h"
#include "state/viewer_state.h"

void RequestRedraw(void)
{
    if (viewerState.idleHandler == nullptr) {
        viewerState.idleHandler = IdleRender;
    }
}

void IdleRender(void)
{
    if (viewerState.spinContinues == 0) {
        // Clearing first keeps requests made during RenderFrame.
        viewerState.idleHandler = nullptr;
    }
    RenderFrame();
}
