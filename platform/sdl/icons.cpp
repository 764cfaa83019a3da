// Icon resources.
#include "platform/sdl/backend.h"

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name)
{
    // The program carries no icon resources on this platform yet.
    (void)instance;
    (void)name;
    return nullptr;
}
