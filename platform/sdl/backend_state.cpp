// The backend's one state record, and putting it back as it was.
#include "platform/sdl/backend.h"

using namespace win32_core;

namespace sdl_backend {

BackendState& backend = *new BackendState;

void ResetBackendState()
{
    // Contexts before the windows they draw to; destroying a window also
    // gives up its capture and the messages queued for it.
    DeleteAllGLContexts();
    ResetCoreState();
    ForgetDisplayScale(); // the displays may have changed
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    ForgetPixelFormats();
}

} // namespace sdl_backend
