// Boxes recorded and answered by the test; no icons.
#include "platform/null/backend_state.h"

using namespace null_backend;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    backend.boxes.push_back(
        {owner, text != nullptr ? text : "", caption != nullptr ? caption : "", type});
    return backend.onBox ? backend.onBox(backend.boxes.back()) : IDOK;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name)
{
    (void)instance, (void)name;
    return nullptr; // the class goes without one
}
