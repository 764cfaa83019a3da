#pragma once

#include "platform/platform.h"

// What the viewer's window does on WM_CREATE, in this order: takes the
// window's device context into viewerState.deviceContext, gives it the
// viewer's pixel format (ending the process when it cannot) and, on palette
// displays, its palette, makes viewerState.renderContext on it current, sets
// the scene up and compiles the mesh into the context's display list
// (viewerState.meshList). The program, the icon generator and the pixel tests
// all draw through a context made so, each context with a list of its own.
void CreateViewerContext(HWND window);
