#include "tools/icon/shell_capture.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <iostream>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/backend.h"
#include "render/frame_rendering.h"
#include "render/viewer_context.h"
#include "state/viewer_state.h"

namespace {

// How the shell is shown: its outside, the whorls' seams clear at 32 pixels,
// the axis along the square's diagonal with the wide end at the top right.
// (Views into the cut look like a heap of bubbles at this size.)
constexpr float turnAboutAxis = -40.0f; // degrees about the shell's own axis (y)
constexpr float lean = -42.0f;          // degrees about the view axis (z)
constexpr float tip = 18.0f;            // degrees about the horizontal (x)

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
}

} // namespace

bool CaptureShell(Samples* samples)
{
    std::vector<Rgb>& colour = samples->colour;
    std::vector<bool>& covered = samples->covered;
    samples->size = renderSize;

    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.lpszClassName = "ShellIcon";
    RegisterClassA(&windowClass);

    viewerState = initialViewerState;
    viewerState.windowWidth = renderSize;
    viewerState.windowHeight = renderSize;
    HWND window = CreateWindowExA(0, "ShellIcon", "shell icon", 0, 0, 0, renderSize, renderSize,
                                  nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        std::cerr << "make_shell_icon: cannot create a window\n";
        return false;
    }
    CreateViewerContext(window);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(tip, 1.0f, 0.0f, 0.0f);
    glRotatef(lean, 0.0f, 0.0f, 1.0f);
    glRotatef(turnAboutAxis, 0.0f, 1.0f, 0.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, viewerState.modelRotation);
    glPopMatrix();
    viewerState.rotationActive = 0;

    ShowWindow(window, SW_SHOW);
    // The window must be on the screen and drawn before its pixels can be read.
    for (int i = 0; i < 20; ++i) {
        PumpMessages();
        RenderFrame();
        SDL_Delay(20);
    }
    glFinish();

    // Only colour buffers swap: the depth of the frame on the screen is still there.
    std::vector<GLfloat> depth(renderSize * renderSize);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, renderSize, renderSize, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());

    // The colours as the X server shows them.
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    XImage* image = nullptr;
    if (SDL_GetWindowWMInfo(sdl_backend::SdlWindowOf(window), &wm) &&
        wm.subsystem == SDL_SYSWM_X11) {
        XSync(wm.info.x11.display, False);
        image = XGetImage(wm.info.x11.display, wm.info.x11.window, 0, 0, renderSize, renderSize,
                          AllPlanes, ZPixmap);
    }
    if (image == nullptr) {
        std::cerr << "make_shell_icon: cannot read the window back from the X server\n";
        return false;
    }
    auto component = [](unsigned long pixel, unsigned long mask) {
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            pixel >>= 1;
        }
        return (int)(pixel & mask);
    };

    colour.assign(renderSize * renderSize, {0, 0, 0});
    covered.assign(renderSize * renderSize, false);
    long background = 0;
    long wrongBackground = 0;
    for (int row = 0; row < renderSize; ++row) {
        const int from = (renderSize - 1 - row) * renderSize; // GL rows go up
        for (int x = 0; x < renderSize; ++x) {
            const int i = from + x;
            const unsigned long pixel = XGetPixel(image, x, row);
            const Rgb c = {component(pixel, image->red_mask), component(pixel, image->green_mask),
                           component(pixel, image->blue_mask)};
            colour[row * renderSize + x] = c;
            covered[row * renderSize + x] = depth[i] < 1.0f;
            if (depth[i] >= 1.0f) {
                ++background;
                // The viewer's purple background, (0.4, 0, 0.5) in 8 bits.
                if (c.r != 102 || c.g != 0 || c.b != 128) {
                    ++wrongBackground;
                }
            }
        }
    }

    XDestroyImage(image);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(viewerState.renderContext);
    ReleaseDC(window, viewerState.deviceContext);
    DestroyWindow(window);

    // The server keeps only what is on the screen: the window must lie wholly on it.
    if (background == 0 || wrongBackground > 0) {
        std::cerr << "make_shell_icon: the frame read back is not the viewer's (" << wrongBackground
                  << " of " << background
                  << " background pixels are not purple; is the screen at least " << renderSize
                  << " pixels square?)\n";
        return false;
    }
    return true;
}
