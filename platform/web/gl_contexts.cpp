// Device contexts, the pixel format and WGL over a WebGL 1 context of the
// window's canvas, drawn through the GL 1.1 subset (gl/).
//
// The one pixel format is RGBA with a depth buffer; setting it makes the
// canvas's WebGL context, as a native window gets its visual, and describes
// what the browser granted. Without WebGL it fails there. A window has one
// rendering context, its canvas's.
#include <emscripten/html5.h>
#include <webgl/webgl1.h>

#include "platform/web/backend.h"
#include "platform/web/gl/gl_subset.h"

namespace web_backend {
namespace {

constexpr int onlyFormat = 1;

RealizedFormat* RealizedFor(PlatformWindow* window)
{
    for (RealizedFormat& entry : backend.realized) {
        if (entry.window == window) return &entry;
    }
    return nullptr;
}

RealizedFormat* RealizedOf(HGLRC context)
{
    for (RealizedFormat& entry : backend.realized) {
        if (context != nullptr && entry.handedOut == context) return &entry;
    }
    return nullptr;
}

// The canvas's context: no alpha (the material's alpha would let the page
// through), a depth buffer, no multisampling (Mesa's picture has none), and
// the picture kept between frames, as a window keeps its last frame.
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE MakeContext(PlatformWindow* window)
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_TRUE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    return emscripten_webgl_create_context(CanvasSelector(CanvasOf(window)).c_str(), &attributes);
}

PIXELFORMATDESCRIPTOR Describe(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context)
{
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE previous = emscripten_webgl_get_current_context();
    emscripten_webgl_make_context_current(context);
    GLint red = 0, green = 0, blue = 0, alpha = 0, depth = 0;
    emscripten_glGetIntegerv(GL_RED_BITS, &red);
    emscripten_glGetIntegerv(GL_GREEN_BITS, &green);
    emscripten_glGetIntegerv(GL_BLUE_BITS, &blue);
    emscripten_glGetIntegerv(GL_ALPHA_BITS, &alpha);
    emscripten_glGetIntegerv(GL_DEPTH_BITS, &depth);
    emscripten_webgl_make_context_current(previous);

    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = (BYTE)(red + green + blue);
    pfd.cRedBits = (BYTE)red;
    pfd.cRedShift = (BYTE)(green + blue);
    pfd.cGreenBits = (BYTE)green;
    pfd.cGreenShift = (BYTE)blue;
    pfd.cBlueBits = (BYTE)blue;
    pfd.cAlphaBits = (BYTE)alpha;
    pfd.cDepthBits = (BYTE)depth;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

} // namespace

void DrawingBufferResized(PlatformWindow* window)
{
    const RealizedFormat* entry = RealizedFor(window);
    if (entry == nullptr || !entry->started) return;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE current = emscripten_webgl_get_current_context();
    emscripten_webgl_make_context_current(entry->context);
    int width = 0;
    int height = 0;
    emscripten_webgl_get_drawing_buffer_size(entry->context, &width, &height);
    webgl_subset::ResizeDrawable(width, height);
    emscripten_webgl_make_context_current(current);
}

} // namespace web_backend

using namespace web_backend;
using namespace win32_core;

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd)
{
    if (WindowOfDC(dc) == nullptr || pfd == nullptr) return 0;
    if (pfd->iPixelType != PFD_TYPE_RGBA) return 0;
    return onlyFormat;
}

BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd)
{
    (void)pfd;
    PlatformWindow* window = WindowOfDC(dc);
    if (window == nullptr || format != onlyFormat) return FALSE;
    CanvasOf(window);
    if (window->native->pixelFormat != 0) return TRUE; // set once per window
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = MakeContext(window);
    if (context <= 0) return FALSE; // no WebGL in this browser, or none for this canvas
    backend.realized.push_back(RealizedFormat{window, context, Describe(context), nullptr, false});
    window->native->pixelFormat = format;
    return TRUE;
}

int WINAPI GetPixelFormat(HDC dc)
{
    PlatformWindow* window = WindowOfDC(dc);
    return (window != nullptr && window->native != nullptr) ? window->native->pixelFormat : 0;
}

int WINAPI DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd)
{
    PlatformWindow* window = WindowOfDC(dc);
    if (window == nullptr || format != onlyFormat) return 0;
    if (pfd != nullptr && bytes >= sizeof(PIXELFORMATDESCRIPTOR)) {
        const RealizedFormat* entry = RealizedFor(window);
        if (entry != nullptr) {
            *pfd = entry->granted;
        } else {
            // Not yet realized: what every WebGL context with a depth buffer has.
            *pfd = PIXELFORMATDESCRIPTOR{};
            pfd->nSize = sizeof(*pfd);
            pfd->nVersion = 1;
            pfd->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
            pfd->iPixelType = PFD_TYPE_RGBA;
            pfd->cColorBits = 24;
            pfd->cDepthBits = 16;
        }
    }
    return 1;
}

HGLRC WINAPI wglCreateContext(HDC dc)
{
    PlatformWindow* window = WindowOfDC(dc);
    RealizedFormat* entry = window != nullptr ? RealizedFor(window) : nullptr;
    if (entry == nullptr || entry->handedOut != nullptr) return nullptr;
    entry->handedOut = new PlatformGLContext{entry->context, window};
    return entry->handedOut;
}

BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context)
{
    if (context == nullptr) {
        emscripten_webgl_make_context_current(0);
        return TRUE;
    }
    RealizedFormat* entry = RealizedOf(context);
    if (entry == nullptr || WindowOfDC(dc) != entry->window) return FALSE;
    if (emscripten_webgl_make_context_current(entry->context) != EMSCRIPTEN_RESULT_SUCCESS) {
        return FALSE;
    }
    if (!entry->started) {
        // GL's initial state; the viewport is the drawing buffer's size.
        int width = 0;
        int height = 0;
        emscripten_webgl_get_drawing_buffer_size(entry->context, &width, &height);
        webgl_subset::StartContext(width, height);
        entry->started = true;
    }
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC context)
{
    RealizedFormat* entry = RealizedOf(context);
    if (entry == nullptr) return FALSE;
    if (entry->started) {
        emscripten_webgl_make_context_current(entry->context);
        webgl_subset::StopContext();
    }
    emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(entry->context);
    delete entry->handedOut;
    backend.realized.erase(backend.realized.begin() + (entry - backend.realized.data()));
    return TRUE;
}

// The frame goes to the screen when the program yields to the browser: wait
// for the next animation frame, one a display refresh (none while the tab is
// hidden).
BOOL WINAPI SwapBuffers(HDC dc)
{
    if (WindowOfDC(dc) == nullptr) return FALSE;
    AwaitAnimationFrame();
    return TRUE;
}
