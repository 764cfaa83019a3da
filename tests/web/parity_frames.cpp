// The viewer's frames in the five states the web build must draw as Mesa
// does: rest, fog, wireframe, turned, and all together. The same program is
// built for Linux (SDL and Mesa) and for the web (the GL subset on WebGL);
// each makes its window and context as the viewer's WM_CREATE does and draws
// each state with the real RenderFrame, display list and mesh.
//
// Linux: each frame is read from the back buffer just before its swap (the
// linker sends the swap here, see CMakeLists.txt) and written as
// $PARITY_FRAMES/<state>.ppm, rows bottom up. Web: each frame is read from
// the canvas after its swap (the context keeps its picture) and handed to the
// page as shellViewer.frames[<state>], base64 RGB rows bottom up.
#include "platform/platform.h"
#include "render/frame_rendering.h"
#include "state/viewer_state.h"
#include "tests/support/rotation_matrix.h"
#include "tests/support/viewer_window_proc.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#include <webgl/webgl1.h>
#endif

namespace {

constexpr int side = 600;

struct ParityState {
    const char* name;
    int fog;
    int wireframe;
    float degrees; // turned from the start-up pose about axis
    float axis[3];
};

// The turn shows the lengthwise cut and the hollow whorls.
const ParityState states[] = {
    {"rest", 0, 0, 0.0f, {0.0f, 1.0f, 0.0f}},        {"fog", 1, 0, 0.0f, {0.0f, 1.0f, 0.0f}},
    {"wireframe", 0, 1, 0.0f, {0.0f, 1.0f, 0.0f}},   {"turned", 0, 0, 118.0f, {0.35f, 1.0f, 0.2f}},
    {"together", 1, 1, 118.0f, {0.35f, 1.0f, 0.2f}},
};

const ParityState* current = nullptr;

std::vector<unsigned char> RgbRows(const std::vector<unsigned char>& rgba)
{
    std::vector<unsigned char> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
    }
    return rgb;
}

} // namespace

#if defined(__EMSCRIPTEN__)

// clang-format off
EM_JS(void, JsHandFrame, (const char* name, const unsigned char* rgb, int size), {
    const bytes = HEAPU8.subarray(rgb, rgb + size);
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    window.shellViewer.frames = window.shellViewer.frames || {};
    window.shellViewer.frames[UTF8ToString(name)] = btoa(text);
});
// clang-format on

static void TakeFrame()
{
    std::vector<unsigned char> rgba(4 * side * side);
    emscripten_glPixelStorei(GL_PACK_ALIGNMENT, 1);
    emscripten_glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const std::vector<unsigned char> rgb = RgbRows(rgba);
    JsHandFrame(current->name, rgb.data(), (int)rgb.size());
}

#else

extern "C" BOOL __real_SwapBuffers(HDC dc);

extern "C" BOOL __wrap_SwapBuffers(HDC dc)
{
    if (current != nullptr) {
        std::vector<unsigned char> rgba(4 * side * side);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const std::vector<unsigned char> rgb = RgbRows(rgba);
        const char* folder = std::getenv("PARITY_FRAMES");
        const std::string path =
            std::string(folder != nullptr ? folder : ".") + "/" + current->name + ".ppm";
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fprintf(file, "P6\n%d %d\n255\n", side, side);
            std::fwrite(rgb.data(), 1, rgb.size(), file);
            std::fclose(file);
        }
    }
    return __real_SwapBuffers(dc);
}

static void TakeFrame()
{
}

#endif

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = ViewerContextWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "ParityFrames";
    if (RegisterClassA(&windowClass) == 0) return 2;
    viewerState.windowWidth = side;
    viewerState.windowHeight = side;
    HWND window = CreateWindowExA(0, "ParityFrames", "parity frames", WS_OVERLAPPEDWINDOW, 0, 0,
                                  side, side, nullptr, nullptr, instance, nullptr);
    if (window == nullptr || viewerState.meshList == 0) return 3;
    ShowWindow(window, show);

    for (const ParityState& state : states) {
        current = &state;
        viewerState.fogEnabled = state.fog;
        viewerState.wireframeEnabled = state.wireframe;
        viewerState.rotationActive = 0;
        const auto turn =
            AxisAngleRotation<float>(state.degrees, state.axis[0], state.axis[1], state.axis[2]);
        for (int i = 0; i < 16; ++i) viewerState.modelRotation[i] = turn[i];
        RenderFrame();
        TakeFrame();
    }
    current = nullptr;
    DestroyWindow(window);
    return 0;
}
