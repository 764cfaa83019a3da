/*
 * Blocks on an error box, then exits the process with status 1.
 */
#include "render/error_box.h"

#include <cstdlib>

void ExitWithErrorBox(HDC dc, LPCSTR text)
{
    MessageBoxA(WindowFromDC(dc), text, "Error", MB_OK | MB_ICONERROR);
    std::exit(1);
}
