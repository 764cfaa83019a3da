// The windows' native side: SDL windows, made when a window is first shown or
// given a pixel format, sized in SDL's units.
#include <algorithm>

#include "platform/core/backend_interface.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/input_focus.h"
#include "platform/sdl/process_lifecycle.h"
#include "platform/sdl/window_manager_states.h"

using namespace win32_core;

namespace sdl_backend {

SDL_Window* SdlWindowOf(HWND window)
{
    return window != nullptr && window->native != nullptr ? window->native->sdl : nullptr;
}

PlatformWindow* WindowFromSdlId(Uint32 id)
{
    for (PlatformWindow* window : Windows()) {
        SDL_Window* sdl = SdlWindowOf(window);
        if (sdl != nullptr && SDL_GetWindowID(sdl) == id) {
            return window;
        }
    }
    return nullptr;
}

static Uint32 NativeFlags(bool forOpenGL)
{
    // Not resizable, whatever the frame style: the window tells the window
    // system that its size is fixed (minimum = maximum size), so that tiling
    // managers float it at that size instead of tiling it. Managers then
    // offer no maximize and no border drags; a sizing that comes anyway
    // still reaches the window procedure as WM_SIZE.
    // Drawn in the screen's pixels on a scaled output, not upscaled.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (forOpenGL) {
        flags |= SDL_WINDOW_OPENGL;
    }
    return flags;
}

// The window's size (in SDL's units) as its minimum and maximum too. SDL
// keeps a size between the two, so the bounds are first widened to take in
// the new size. On Wayland they reach the compositor only once the window
// is shown (SDL 2.26 has no toplevel before), and before its first frame,
// when a compositor decides whether to tile it; on X11 SDL writes them into
// the size hints of a window that is not resizable anyway.
static void FixNativeSize(SDL_Window* sdl, int width, int height)
{
    int maxWidth = 0;
    int maxHeight = 0;
    SDL_GetWindowMaximumSize(sdl, &maxWidth, &maxHeight);
    if (maxWidth > 0 && maxHeight > 0) {
        SDL_SetWindowMaximumSize(sdl, std::max(width, maxWidth), std::max(height, maxHeight));
    }
    SDL_SetWindowMinimumSize(sdl, width, height);
    SDL_SetWindowMaximumSize(sdl, width, height);
}

static void ApplyClassIcon(PlatformWindow* window)
{
    const HICON icon = window->windowClass->info.hIcon;
    if (icon != nullptr && icon->image != nullptr) {
        SDL_SetWindowIcon(window->native->sdl, icon->image);
    }
}

static void DestroySdlWindow(SDL_Window* sdl)
{
    NoteNativeWindowDestroyed(sdl);
    SDL_DestroyWindow(sdl);
}

bool RecreateNativeWindow(PlatformWindow* window, bool forOpenGL)
{
    SDL_Window* replacement =
        SDL_CreateWindow(Cp1252ToUtf8(window->title.c_str()).c_str(), DisplayUnits(window->x),
                         DisplayUnits(window->y), DisplayUnits(window->width),
                         DisplayUnits(window->height), NativeFlags(forOpenGL));
    if (replacement == nullptr) {
        return false;
    }
    if (window->native == nullptr) {
        window->native = new NativeWindow{};
    } else if (window->native->sdl != nullptr) {
        DestroySdlWindow(window->native->sdl);
    }
    window->native->sdl = replacement;
    ApplyClassIcon(window);
    return true;
}

} // namespace sdl_backend

using namespace sdl_backend;

namespace win32_core {

bool BackendCreateWindow(HWND window)
{
    (void)window; // SDL's window comes with the pixel format or the first show
    return true;
}

bool BackendShowWindow(HWND window)
{
    if (SdlWindowOf(window) == nullptr && !RecreateNativeWindow(window, false)) {
        return false;
    }
    SDL_Window* sdl = window->native->sdl;
    SDL_ShowWindow(sdl);
    FixNativeSize(sdl, WindowUnits(sdl, window->width), WindowUnits(sdl, window->height));
    return true;
}

void BackendHideWindow(HWND window)
{
    if (SDL_Window* sdl = SdlWindowOf(window)) {
        SDL_HideWindow(sdl);
    }
}

void BackendDestroyWindow(HWND window)
{
    if (window->native == nullptr) {
        return;
    }
    if (SDL_GLContext spare = TakeSpareContext(window)) {
        SDL_GL_DeleteContext(spare);
    }
    if (window->native->sdl != nullptr) {
        DestroySdlWindow(window->native->sdl);
    }
    delete window->native;
    window->native = nullptr;
}

void BackendClientSize(HWND window, int* width, int* height)
{
    if (SDL_Window* sdl = SdlWindowOf(window)) {
        SDL_GetWindowSizeInPixels(sdl, width, height);
    } else {
        *width = window->width;
        *height = window->height;
    }
}

void BackendMoveWindow(HWND window, int x, int y)
{
    if (SDL_Window* sdl = SdlWindowOf(window)) {
        SDL_SetWindowPosition(sdl, WindowUnits(sdl, x), WindowUnits(sdl, y));
    }
}

void BackendSizeWindow(HWND window, int width, int height)
{
    SDL_Window* sdl = SdlWindowOf(window);
    if (sdl == nullptr) {
        return;
    }
    const int unitsWide = WindowUnits(sdl, width);
    const int unitsHigh = WindowUnits(sdl, height);
    int currentWidth = 0;
    int currentHeight = 0;
    SDL_GetWindowSizeInPixels(sdl, &currentWidth, &currentHeight);
    LeaveWindowManagerSizing(sdl, unitsWide, unitsHigh);
    if (width != currentWidth || height != currentHeight) {
        FixNativeSize(sdl, unitsWide, unitsHigh);
        SDL_SetWindowSize(sdl, unitsWide, unitsHigh);
    }
}

void BackendRaiseWindow(HWND window)
{
    if (SDL_Window* sdl = SdlWindowOf(window)) {
        SDL_RaiseWindow(sdl);
    }
}

void BackendFocusWindow(HWND window)
{
    if (SDL_Window* sdl = SdlWindowOf(window)) {
        FocusWindow(sdl);
    }
}

bool BackendWindowOutOfSight(HWND window)
{
    SDL_Window* sdl = SdlWindowOf(window);
    return sdl != nullptr && (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
}

} // namespace win32_core
