// The null backend's record, what a test sets in it, and putting it back.
#include "platform/null/backend_state.h"

namespace null_backend {

// Holds the one record that the null backend's functions read and write, on the heap and never
// deleted, so the reference stays valid until the process ends. A test sets failures, hooks,
// screen and pixel format here, the backend consults them when the core or the program calls it,
// and the test then reads back what was recorded. Reset returns everything to its defaults between
// tests.
NullBackendState& backend = *new NullBackendState{};

bool Failing(Step step)
{
    return backend.failing == step;
}

PIXELFORMATDESCRIPTOR TrueColourFormat()
{
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cRedBits = format.cGreenBits = format.cBlueBits = 8;
    // Red takes bits 16 to 23 and green 8 to 15; the blue shift stays 0 from the initialiser, so
    // blue takes bits 0 to 7, which fills the 24 colour bits.
    format.cRedShift = 16;
    format.cGreenShift = 8;
    format.cDepthBits = 16;
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

void Reset()
{
    // Nothing fails while the windows go, and no hook of the test before
    // hears of it.
    backend.failing = Step::Nothing;
    backend.script.clear();
    backend.onSwap = nullptr;
    backend.onBox = nullptr;
    backend.onHoldPointer = nullptr;
    // Has to come before the record is replaced: destroying a window calls back into this backend,
    // which still walks the contexts.
    win32_core::ResetCoreState();
    backend = NullBackendState{};
    // A fresh record has an all-zero format, so this must follow the assignment.
    backend.format = TrueColourFormat();
}

void Fail(Step step)
{
    // One step fails at a time: a second call replaces the first, and Step::Nothing ends the
    // failing.
    backend.failing = step;
}

void DescribeFormat(const PIXELFORMATDESCRIPTOR& format)
{
    backend.format = format;
}

void SetScreen(int width, int height)
{
    backend.screenWidth = width;
    backend.screenHeight = height;
}

void SetOutOfSight(bool outOfSight)
{
    backend.outOfSight = outOfSight;
}

void OnSwap(std::function<void(HDC)> hook)
{
    backend.onSwap = std::move(hook);
}

void OnBox(std::function<int(const Box&)> hook)
{
    backend.onBox = std::move(hook);
}

void OnHoldPointer(std::function<void(HWND, bool)> hook)
{
    backend.onHoldPointer = std::move(hook);
}

const std::vector<Box>& Boxes()
{
    // This is the live list, not a copy: a later box may move its elements, and Reset empties it.
    return backend.boxes;
}

int Swaps()
{
    return backend.swaps;
}

HDC LastSwapped()
{
    return backend.lastSwapped;
}

HGLRC CurrentContext()
{
    return backend.current;
}

HWND PointerHeldBy()
{
    return backend.pointerHeldBy;
}

int Pumps()
{
    return backend.pumps;
}

int Waits()
{
    return backend.waits;
}

} // namespace null_backend
