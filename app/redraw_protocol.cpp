#include "app/redraw_protocol.h"

#include "app/viewer_state.h"
#include "render/frame_rendering.h"

void RequestRedraw(void)
{
    if (viewerState.idleHandler == nullptr) {
        viewerState.idleHandler = IdleRender;
    }
}

void IdleRender(void)
{
    if (viewerState.spinContinues == 0) {
        viewerState.idleHandler = nullptr;
    }
    RenderFrame();
}
