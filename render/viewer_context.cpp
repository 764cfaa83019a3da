#include "render/viewer_context.h"

#include "render/error_box.h"
#include "render/frame_rendering.h"
#include "render/pixel_format.h"
#include "render/scene_setup.h"
#include "state/viewer_state.h"

void CreateViewerContext(HWND window)
{
    viewerState.deviceContext = GetDC(window);
    ConfigurePixelFormat(viewerState.deviceContext);
    BuildColorPalette(viewerState.deviceContext);
    // Without a current context the window would open and never draw: a
    // failure that looks like a working program.
    viewerState.renderContext = wglCreateContext(viewerState.deviceContext);
    if (viewerState.renderContext == nullptr) {
        ExitWithErrorBox(viewerState.deviceContext, "wglCreateContext failed");
    }
    if (!wglMakeCurrent(viewerState.deviceContext, viewerState.renderContext)) {
        ExitWithErrorBox(viewerState.deviceContext, "wglMakeCurrent failed");
    }
    InitializeScene();
    CompileMeshList();
}
