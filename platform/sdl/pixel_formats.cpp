// Pixel formats: choosing, setting and describing a window's. (Its device
// context is the core's, in platform/core/windows.cpp, and so are the
// palettes that no format needs, in platform/core/palettes.cpp.)
//
// GLX and EGL fix a window's visual when the native window is created, while
// Win32 sets the format afterwards. So ChoosePixelFormat creates the (still
// hidden) native window again for the request, makes a context on it and
// records what was really granted; that record is the format it returns.
#include <algorithm>
#include <utility>

#include "platform/sdl/backend.h"
#include "platform/sdl/process_lifecycle.h"

using namespace win32_core;

namespace sdl_backend {

int PixelFormatOf(PlatformWindow* window)
{
    return window != nullptr && window->native != nullptr ? window->native->pixelFormat : 0;
}

SDL_GLContext TakeSpareContext(PlatformWindow* window)
{
    if (window->native == nullptr) {
        return nullptr;
    }
    return std::exchange(window->native->spareContext, nullptr);
}

void ForgetPixelFormats()
{
    backend.formats.clear();
}

static void DropSpareContext(PlatformWindow* window)
{
    if (SDL_GLContext spare = TakeSpareContext(window)) {
        SDL_GL_DeleteContext(spare);
    }
}

static int Attribute(SDL_GLattr attribute)
{
    int value = 0;
    if (SDL_GL_GetAttribute(attribute, &value) != 0) {
        return 0;
    }
    return value;
}

static BYTE ShiftOf(Uint32 mask)
{
    BYTE shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

static void SetRequestedAttributes(const PIXELFORMATDESCRIPTOR& request)
{
    SDL_GL_ResetAttributes();
    // Colour sizes are minimums: the display's true-colour visual is granted.
    const int colorBits = request.cColorBits;
    const int red = colorBits >= 24 ? 8 : colorBits >= 15 ? 5 : 3;
    const int blue = colorBits >= 24 ? 8 : colorBits >= 15 ? 5 : 2;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, red);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, request.cAlphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.cDepthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, request.cStencilBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, request.cAccumRedBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, request.cAccumGreenBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, request.cAccumBlueBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, request.cAccumAlphaBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (request.dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0);
    // The program is written for OpenGL 1.1: a compatibility context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
}

// What the current context on `window` really has.
static PIXELFORMATDESCRIPTOR DescribeGranted(PlatformWindow* window)
{
    PIXELFORMATDESCRIPTOR granted = {};
    granted.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    granted.nVersion = 1;
    granted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if (Attribute(SDL_GL_DOUBLEBUFFER) != 0) {
        granted.dwFlags |= PFD_DOUBLEBUFFER;
    }
    granted.iPixelType = PFD_TYPE_RGBA;
    granted.cRedBits = (BYTE)Attribute(SDL_GL_RED_SIZE);
    granted.cGreenBits = (BYTE)Attribute(SDL_GL_GREEN_SIZE);
    granted.cBlueBits = (BYTE)Attribute(SDL_GL_BLUE_SIZE);
    granted.cAlphaBits = (BYTE)Attribute(SDL_GL_ALPHA_SIZE);
    granted.cColorBits = (BYTE)(granted.cRedBits + granted.cGreenBits + granted.cBlueBits);

    int bpp = 0;
    Uint32 redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    if (SDL_PixelFormatEnumToMasks(SDL_GetWindowPixelFormat(SdlWindowOf(window)), &bpp, &redMask,
                                   &greenMask, &blueMask, &alphaMask)) {
        granted.cRedShift = ShiftOf(redMask);
        granted.cGreenShift = ShiftOf(greenMask);
        granted.cBlueShift = ShiftOf(blueMask);
        granted.cAlphaShift = granted.cAlphaBits != 0 ? ShiftOf(alphaMask) : 0;
    }

    granted.cAccumRedBits = (BYTE)Attribute(SDL_GL_ACCUM_RED_SIZE);
    granted.cAccumGreenBits = (BYTE)Attribute(SDL_GL_ACCUM_GREEN_SIZE);
    granted.cAccumBlueBits = (BYTE)Attribute(SDL_GL_ACCUM_BLUE_SIZE);
    granted.cAccumAlphaBits = (BYTE)Attribute(SDL_GL_ACCUM_ALPHA_SIZE);
    granted.cAccumBits = (BYTE)(granted.cAccumRedBits + granted.cAccumGreenBits +
                                granted.cAccumBlueBits + granted.cAccumAlphaBits);
    granted.cDepthBits = (BYTE)Attribute(SDL_GL_DEPTH_SIZE);
    granted.cStencilBits = (BYTE)Attribute(SDL_GL_STENCIL_SIZE);
    granted.iLayerType = PFD_MAIN_PLANE;
    return granted;
}

// Creates the window's native window for the request and a context on it,
// kept as the window's spare; false when the display gives no OpenGL window.
static bool MakeOpenGLWindow(PlatformWindow* window, PIXELFORMATDESCRIPTOR* granted)
{
    if (!RecreateNativeWindow(window, true)) {
        return false; // no OpenGL on this display
    }
    DropSpareContext(window);
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(window->native->sdl);
    if (context == nullptr) {
        return false; // e.g. a GLX that refuses the context
    }
    *granted = DescribeGranted(window);
    SDL_GL_MakeCurrent(previousWindow, previousContext);
    window->native->spareContext = context;
    return true;
}

// Creates the window's native window for the request and returns the index of
// the format it got, or 0.
static int RealizeFormat(PlatformWindow* window, const PIXELFORMATDESCRIPTOR& request)
{
    SetRequestedAttributes(request);
    // An X error meanwhile is the display refusing OpenGL to the window.
    PIXELFORMATDESCRIPTOR granted = {};
    X11ErrorTrap trap;
    const bool made = MakeOpenGLWindow(window, &granted);
    if (trap.End() != 0 || !made) {
        DropSpareContext(window);
        return 0;
    }

    auto& formats = backend.formats;
    int index = 0;
    for (size_t i = 0; i < formats.size(); ++i) {
        if (std::equal((const BYTE*)&formats[i], (const BYTE*)(&formats[i] + 1),
                       (const BYTE*)&granted)) {
            index = (int)i + 1;
        }
    }
    if (index == 0) {
        formats.push_back(granted);
        index = (int)formats.size();
    }
    window->native->realizedFormat = index;
    return index;
}

} // namespace sdl_backend

using namespace sdl_backend;

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd)
{
    PlatformWindow* window = WindowOfDC(dc);
    if (window == nullptr || pfd == nullptr) {
        return 0;
    }
    if (PixelFormatOf(window) != 0) {
        return PixelFormatOf(window); // the native window can no longer change
    }
    return RealizeFormat(window, *pfd);
}

BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd)
{
    PlatformWindow* window = WindowOfDC(dc);
    if (window == nullptr || format < 1 || format > (int)backend.formats.size()) {
        return FALSE;
    }
    if (PixelFormatOf(window) != 0) {
        return PixelFormatOf(window) == format ? TRUE : FALSE; // set once per window
    }
    if (window->native == nullptr || window->native->realizedFormat != format) {
        // A format realised for another window: realise it here and insist on
        // getting the same.
        if (RealizeFormat(window, pfd != nullptr ? *pfd : backend.formats[format - 1]) != format) {
            return FALSE;
        }
    }
    window->native->pixelFormat = format;
    return TRUE;
}

int WINAPI GetPixelFormat(HDC dc)
{
    return PixelFormatOf(WindowOfDC(dc));
}

int WINAPI DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd)
{
    const int count = (int)backend.formats.size();
    if (WindowOfDC(dc) == nullptr || format < 1 || format > count) {
        return 0;
    }
    if (pfd != nullptr && bytes >= sizeof(PIXELFORMATDESCRIPTOR)) {
        *pfd = backend.formats[format - 1];
    }
    return count;
}
