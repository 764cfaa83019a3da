// The null backend's one record, shared by its own files.
#pragma once

#include <deque>
#include <memory>

#include "platform/null/null_backend.h"

// A window's native side: shown or not, and the pixel format set on it.
struct NativeWindow {
    bool shown = false;
    int pixelFormat = 0;
};

struct PlatformGLContext {
    HDC dc;
};

namespace null_backend {

struct NullBackendState {
    // events.cpp: the script, and swaps since its last batch arrived.
    std::deque<Arrival> script;
    int swapsSinceArrival = 0;
    DWORD clock = 0; // milliseconds, a step for each batch
    POINT pointer = {};
    int pumps = 0;
    int waits = 0;

    // native_windows.cpp
    bool outOfSight = false;
    int screenWidth = 1920;
    int screenHeight = 1080;
    HWND pointerHeldBy = nullptr;

    // gl_contexts_and_pixel_formats.cpp
    PIXELFORMATDESCRIPTOR format = {};
    std::vector<std::unique_ptr<PlatformGLContext>> contexts;
    HGLRC current = nullptr;
    int swaps = 0;
    HDC lastSwapped = nullptr;

    // dialogs_and_icons.cpp
    std::vector<Box> boxes;

    // Set by the test (backend_state.cpp).
    Step failing = Step::Nothing;
    std::function<void(HDC)> onSwap;
    std::function<int(const Box&)> onBox;
    std::function<void(HWND, bool)> onHoldPointer;
};

extern NullBackendState& backend;

bool Failing(Step step);
// The format every window is offered before a test describes another.
PIXELFORMATDESCRIPTOR TrueColourFormat();

} // namespace null_backend
