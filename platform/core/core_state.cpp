// The core's one record, and putting it back as it was.
#include "platform/core/core_state.h"

namespace win32_core {

CoreState& core = *new CoreState;

HINSTANCE ProgramModule()
{
    return &core.programModule;
}

void ResetCoreState()
{
    // Destroying a window also gives up its capture and the messages queued
    // for it.
    ResetWindows();
    ResetCapture();
    ResetQueue();
    ResetPalettes();
}

} // namespace win32_core
