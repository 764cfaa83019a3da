#pragma once

#include "platform/platform.h"

// The window procedure of the viewer's one window (class "OpenGL").
LRESULT CALLBACK MainWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
