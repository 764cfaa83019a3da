// WGL rendering contexts and buffer swapping over SDL's OpenGL contexts.
#include <algorithm>

#include "platform/sdl/backend.h"

using namespace sdl_backend;
using namespace win32_core;

// Wraps SDL's contexts in HGLRC handles and records each one in backend.glContexts from creation
// to deletion. Selecting or deleting a context looks its handle up in that list by address before
// reading through it, so an unlisted handle gets FALSE. Creation and swapping both need a window
// whose pixel format is already set.
static bool IsContext(HGLRC context)
{
    const auto& all = backend.glContexts;
    return std::find(all.begin(), all.end(), context) != all.end();
}

HGLRC WINAPI wglCreateContext(HDC dc)
{
    PlatformWindow* window = WindowOfDC(dc);
    if (window == nullptr || PixelFormatOf(window) == 0) {
        return nullptr;
    }
    SDL_GLContext made = TakeSpareContext(window);
    if (made == nullptr) {
        // SDL makes a new context current; WGL does not.
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
        made = SDL_GL_CreateContext(SdlWindowOf(window));
        // Runs before the result is tested, so a failed creation also leaves the caller's context
        // current.
        SDL_GL_MakeCurrent(previousWindow, previousContext);
        if (made == nullptr) {
            return nullptr;
        }
    }
    auto* context = new PlatformGLContext{made, window};
    backend.glContexts.push_back(context);
    return context;
}

BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context)
{
    if (context == nullptr) {
        return SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr) == 0 ? TRUE : FALSE;
    }
    PlatformWindow* window = WindowOfDC(dc);
    // The lookup has to precede the read of context->context below.
    if (window == nullptr || !IsContext(context)) {
        return FALSE;
    }
    return SDL_GL_MakeCurrent(SdlWindowOf(window), context->context) == 0 ? TRUE : FALSE;
}

BOOL WINAPI wglDeleteContext(HGLRC context)
{
    if (!IsContext(context)) {
        return FALSE;
    }
    if (SDL_GL_GetCurrentContext() == context->context) {
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    }
    SDL_GL_DeleteContext(context->context);
    auto& all = backend.glContexts;
    // The find cannot miss: IsContext has succeeded above.
    all.erase(std::find(all.begin(), all.end(), context));
    delete context;
    return TRUE;
}

void sdl_backend::DeleteAllGLContexts()
{
    // Ends because each handle comes from the list itself, so every call removes one entry.
    while (!backend.glContexts.empty()) {
        wglDeleteContext(backend.glContexts.back());
    }
}

BOOL WINAPI SwapBuffers(HDC dc)
{
    PlatformWindow* window = WindowOfDC(dc);
    if (window == nullptr || PixelFormatOf(window) == 0) {
        return FALSE;
    }
    SDL_GL_SwapWindow(SdlWindowOf(window));
    // SDL 2's swap returns no result, so TRUE does not confirm a presented frame.
    return TRUE;
}
