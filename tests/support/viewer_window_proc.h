// The window procedure of a test that draws as the viewer does: WM_CREATE
// makes the viewer's device context, pixel format, GL context and mesh list
// (CreateViewerContext), WM_DESTROY lets them go.
#pragma once

#include "platform/platform.h"
#include "render/viewer_context.h"
#include "state/viewer_state.h"

inline LRESULT CALLBACK ViewerContextWindowProc(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateViewerContext(window);
        return 0;
    case WM_DESTROY:
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(viewerState.renderContext);
        ReleaseDC(window, viewerState.deviceContext);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
