// Pixel formats and GL contexts as records: one format, contexts made on a
// device context whose format is set, and swaps counted. GL itself is the
// test's (a recording stand-in).
#include "platform/null/backend_state.h"

using namespace null_backend;
using namespace win32_core;

static NativeWindow* NativeOf(HDC dc)
{
    PlatformWindow* window = WindowOfDC(dc);
    if (window == nullptr) {
        return nullptr;
    }
    if (window->native == nullptr) {
        window->native = new NativeWindow{};
    }
    return window->native;
}

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd)
{
    if (Failing(Step::ChoosePixelFormat) || WindowOfDC(dc) == nullptr || pfd == nullptr) {
        return 0;
    }
    return 1;
}

BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd)
{
    (void)pfd;
    NativeWindow* native = NativeOf(dc);
    if (Failing(Step::SetPixelFormat) || native == nullptr || format != 1) {
        return FALSE;
    }
    if (native->pixelFormat != 0) {
        return native->pixelFormat == format ? TRUE : FALSE; // set once per window
    }
    native->pixelFormat = format;
    return TRUE;
}

int WINAPI GetPixelFormat(HDC dc)
{
    const PlatformWindow* window = WindowOfDC(dc);
    return window != nullptr && window->native != nullptr ? window->native->pixelFormat : 0;
}

int WINAPI DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd)
{
    if (WindowOfDC(dc) == nullptr || format != 1) {
        return 0;
    }
    if (pfd != nullptr && bytes >= sizeof(PIXELFORMATDESCRIPTOR)) {
        *pfd = backend.format;
    }
    return 1; // the number of formats
}

HGLRC WINAPI wglCreateContext(HDC dc)
{
    if (Failing(Step::CreateContext) || GetPixelFormat(dc) == 0) {
        return nullptr;
    }
    backend.contexts.push_back(std::make_unique<PlatformGLContext>(PlatformGLContext{dc}));
    return backend.contexts.back().get();
}

static bool IsContext(HGLRC context)
{
    for (const auto& known : backend.contexts) {
        if (known.get() == context) {
            return true;
        }
    }
    return false;
}

BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context)
{
    if (context == nullptr) {
        backend.current = nullptr;
        return TRUE;
    }
    if (Failing(Step::MakeCurrent) || !IsContext(context) || WindowOfDC(dc) == nullptr) {
        return FALSE;
    }
    backend.current = context;
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC context)
{
    auto& contexts = backend.contexts;
    for (auto it = contexts.begin(); it != contexts.end(); ++it) {
        if (it->get() == context) {
            if (backend.current == context) {
                backend.current = nullptr;
            }
            contexts.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

// Every swap counts, of a window's device context or not: a test may draw
// frames with no window at all.
BOOL WINAPI SwapBuffers(HDC dc)
{
    if (backend.onSwap) {
        backend.onSwap(dc);
    }
    ++backend.swaps;
    ++backend.swapsSinceArrival;
    backend.lastSwapped = dc;
    return WindowOfDC(dc) != nullptr ? TRUE : FALSE;
}
