#include "tools/icon/shell_capture.h"

#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

#include "platform/platform.h"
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
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    glFinish();

    // Only colour buffers swap: the depth of the frame on the screen is still there.
    std::vector<GLfloat> depth(renderSize * renderSize);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, renderSize, renderSize, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());

    // The colours of the frame. Every frame drawn was the same, so whichever
    // buffer the last swap left to draw in holds it too (Mesa's software
    // renderer keeps no front buffer that can be read).
    std::vector<GLubyte> shown(renderSize * renderSize * 3);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, renderSize, renderSize, GL_RGB, GL_UNSIGNED_BYTE, shown.data());
    if (glGetError() != GL_NO_ERROR) {
        std::cerr << "make_shell_icon: cannot read the window's pixels back\n";
        return false;
    }

    colour.assign(renderSize * renderSize, {0, 0, 0});
    covered.assign(renderSize * renderSize, false);
    long background = 0;
    long wrongBackground = 0;
    for (int row = 0; row < renderSize; ++row) {
        const int from = (renderSize - 1 - row) * renderSize; // GL rows go up
        for (int x = 0; x < renderSize; ++x) {
            const int i = from + x;
            const Rgb c = {shown[3 * i], shown[3 * i + 1], shown[3 * i + 2]};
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

    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(viewerState.renderContext);
    ReleaseDC(window, viewerState.deviceContext);
    DestroyWindow(window);

    // A buffer that did not hold the frame (a driver's that keeps none after
    // a swap) shows here.
    if (background == 0 || wrongBackground > 0) {
        std::cerr << "make_shell_icon: the frame read back is not the viewer's (" << wrongBackground
                  << " of " << background << " background pixels are not purple)\n";
        return false;
    }
    return true;
}
