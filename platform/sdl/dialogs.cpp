// Modal message boxes.
#include "platform/sdl/backend.h"
#include "platform/sdl/process_lifecycle.h"
#include "platform/standard_error.h"

using namespace sdl_backend;
using namespace win32_core;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const std::string message = Cp1252ToUtf8(text);
    const std::string title = Cp1252ToUtf8(caption != nullptr ? caption : "Error");
    const Uint32 flags = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : 0;
    SDL_Window* parent = IsWindow(owner) ? SdlWindowOf(owner) : nullptr; // may not exist yet

    // A termination request ends the process instead: before the box, and
    // while it is up (its box process is then killed, and the call returns).
    if (TerminationRequested()) {
        EndForTerminationRequest();
    }
    // One OK button that Enter and Esc both press; the call returns only
    // when the box is dismissed.
    const int shown = SDL_ShowSimpleMessageBox(flags, title.c_str(), message.c_str(), parent);
    if (TerminationRequested()) {
        EndForTerminationRequest();
    }
    // A box process that died with the display looks like a box dismissed, or
    // one that could not be shown: the display is asked before anything goes
    // on.
    EndIfDisplayLost();
    if (shown != 0) {
        // No box could be shown (on Wayland SDL needs zenity for one; on X11
        // a font). The text still has to reach someone, and nobody may take
        // it for a box that was shown and dismissed: 0 is failure.
        PassOnToStandardError(title.c_str(), message.c_str());
        SayOnStandardError("no message box could be shown (%s): its text is above\n",
                           SDL_GetError());
        return 0;
    }
    ActivateWindow(ActiveWindow());
    return IDOK;
}
