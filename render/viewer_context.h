#pragma once

#include "platform/platform.h"

// What the viewer's window does on WM_CREATE, in this order: takes the
// window's device context into viewerState.deviceContext, gives it the
// viewer's pixel format and, on palette displays, its palette, makes
// viewerState.renderContext on it current, sets the scene up and compiles the
// mesh into the context's display list (viewerState.meshList). When the
// format, the context or making it current fails, it shows the failure in an
// "Error" box and ends the process with exit status 1. The program, the icon
// generator and the pixel tests all draw through a context made so, each
// context with a list of its own.
void CreateViewerContext(HWND window);
