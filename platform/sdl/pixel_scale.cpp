// The program works in pixels, as a program that is aware of the screen's
// scale does on Windows: the screen's size, its window's size and place, and
// where the mouse is. SDL works in its own units, which on a scaled Wayland
// output are the compositor's logical units (a fraction of the pixels), and
// draws in pixels only for a window that allows it. Every size and position
// crosses here, the screen's size too; on X11 the two units are the same.
#include <cmath>
#include <cstring>

#include "platform/sdl/backend.h"

namespace sdl_backend {

// Pixels per SDL unit of a window: how its drawing surface compares with its
// size. A window not yet on any output has the scale of the displays.
static double ScaleOf(SDL_Window* window)
{
    int width = 0;
    int height = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    SDL_GetWindowSize(window, &width, &height);
    SDL_GetWindowSizeInPixels(window, &pixelWidth, &pixelHeight);
    return width > 0 && pixelWidth > 0 ? (double)pixelWidth / width : 1.0;
}

// SDL tells a display's scale only through a window on it; a hidden one is
// never shown. Measured once: the program asks for the screen's size and
// then makes its window. X11 has no scale: no window is made for nothing.
static double DisplayScale()
{
    if (backend.displayScale <= 0) {
        backend.displayScale = 1.0;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
            return backend.displayScale;
        }
        SDL_Window* probe =
            SDL_CreateWindow("", 0, 0, 100, 100, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (probe != nullptr) {
            backend.displayScale = ScaleOf(probe);
            SDL_DestroyWindow(probe);
        }
    }
    return backend.displayScale;
}

static int Scaled(int value, double scale)
{
    return (int)std::lround(value * scale);
}

void ForgetDisplayScale()
{
    backend.displayScale = 0;
}

int DisplayUnits(int pixels)
{
    return Scaled(pixels, 1.0 / DisplayScale());
}

int WindowUnits(SDL_Window* window, int pixels)
{
    return Scaled(pixels, 1.0 / ScaleOf(window));
}

POINT WindowPixelPoint(SDL_Window* window, int x, int y)
{
    const double scale = ScaleOf(window);
    return POINT{Scaled(x, scale), Scaled(y, scale)};
}

} // namespace sdl_backend

using namespace sdl_backend;

int WINAPI GetSystemMetrics(int index)
{
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0) {
        return 0;
    }
    switch (index) {
    case SM_CXSCREEN:
        return Scaled(bounds.w, DisplayScale());
    case SM_CYSCREEN:
        return Scaled(bounds.h, DisplayScale());
    default:
        return 0;
    }
}
