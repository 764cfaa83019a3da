#include "render/viewer_context.h"

#include "render/frame_rendering.h"
#include "render/pixel_format.h"
#include "render/scene_setup.h"
#include "state/viewer_state.h"

void CreateViewerContext(HWND window)
{
    viewerState.deviceContext = GetDC(window);
    ConfigurePixelFormat(viewerState.deviceContext);
    BuildColorPalette(viewerState.deviceContext);
    viewerState.renderContext = wglCreateContext(viewerState.deviceContext);
    wglMakeCurrent(viewerState.deviceContext, viewerState.renderContext);
    InitializeScene();
    CompileMeshList();
}
