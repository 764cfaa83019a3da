#pragma once

#include "platform/platform.h"

// Shows text in a modal box captioned "Error" (MB_OK | MB_ICONERROR), owned
// by the window of dc, and when the user has dismissed it ends the process
// with exit status 1 through the standard library's exit. Nothing is released
// first. For a drawing surface that cannot be made.
[[noreturn]] void ExitWithErrorBox(HDC dc, LPCSTR text);
