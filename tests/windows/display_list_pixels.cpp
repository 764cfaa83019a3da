// The display list against immediate mode on the Windows build: a window and
// context made as the viewer's WM_CREATE makes them (the mesh compiled into
// the context's list), then five states each drawn by the real RenderFrame
// through the list and in immediate mode (meshList 0), each picture read from
// the back buffer as the frame calls SwapBuffers. Prints one line per state and exits with 0 only
// when every state gives the same pixels both ways and shows the shell; 2 when no list was made, 3
// without a window. Run under Wine by test_display_list_pixels.py.
#include "platform/platform.h"
#include "render/frame_rendering.h"
#include "render/viewer_context.h"
#include "state/viewer_state.h"
#include "tests/support/display_list_states.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int windowSide = 512;

LRESULT CALLBACK PixelsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        CreateViewerContext(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

GLint viewport[4];
std::vector<unsigned char> swapped;
int swaps = 0;

// The frame's SwapBuffers comes here (see __imp_SwapBuffers below): the back
// buffer is read while it still holds the frame, then gdi32 swaps. The front
// buffer read after the swap is not the picture under Wine.
BOOL WINAPI ReadThenSwapBuffers(HDC dc)
{
    ++swaps;
    swapped.assign(3 * std::size_t(viewport[2]) * viewport[3], 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, viewport[2], viewport[3], GL_RGB, GL_UNSIGNED_BYTE, swapped.data());
    using SwapFunction = BOOL(WINAPI*)(HDC);
    static const SwapFunction swap = reinterpret_cast<SwapFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("gdi32.dll"), "SwapBuffers")));
    return swap(dc);
}

std::vector<unsigned char> Frame()
{
    const int before = swaps;
    RenderFrame();
    if (swaps != before + 1) std::printf("the frame did not swap once\n");
    return swapped;
}

} // namespace

// The import slot of gdi32's SwapBuffers that the frame code calls through:
// defined here, the linker takes it instead of the import library's. On
// 32-bit Windows the slot carries the stdcall name, with its leading
// underscore and its argument bytes; a slot of the 64-bit name would be
// ignored there, and the frame would swap without being read.
#if defined(__i386__)
#define SWAP_BUFFERS_IMPORT_SLOT "__imp__SwapBuffers@4"
#else
#define SWAP_BUFFERS_IMPORT_SLOT "__imp_SwapBuffers"
#endif
BOOL(WINAPI* swapBuffersImportSlot)(HDC) __asm__(SWAP_BUFFERS_IMPORT_SLOT) = ReadThenSwapBuffers;

int main()
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = PixelsWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "DisplayListPixels";
    RegisterClassA(&windowClass);
    viewerState.windowWidth = windowSide;
    viewerState.windowHeight = windowSide;
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "display list pixels",
                                  WS_POPUP | WS_VISIBLE, 0, 0, windowSide, windowSide, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr || viewerState.renderContext == nullptr) {
        std::printf("no window or no OpenGL context\n");
        return 3;
    }
    const GLuint list = viewerState.meshList;
    std::printf("mesh list %u, %s\n", list, glIsList(list) ? "a list" : "not a list");
    if (list == 0 || !glIsList(list)) return 2;

    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    viewerState.rotationActive = 0;
    int failures = 0;
    for (const DisplayListState& state : displayListStates) {
        viewerState.fogEnabled = state.fogEnabled;
        viewerState.wireframeEnabled = state.wireframeEnabled;
        const std::array<float, 16> rotation = DisplayListStateRotation(state);
        for (int i = 0; i < 16; ++i) viewerState.modelRotation[i] = rotation[i];
        viewerState.meshList = list;
        const std::vector<unsigned char> listed = Frame();
        viewerState.meshList = 0;
        const std::vector<unsigned char> immediate = Frame();
        viewerState.meshList = list;

        // The backgrounds as 8-bit colours: the pixels of anything else are the shell's.
        const unsigned char background[3] = {
            static_cast<unsigned char>(state.fogEnabled ? 128 : 102),
            static_cast<unsigned char>(state.fogEnabled ? 64 : 0),
            static_cast<unsigned char>(state.fogEnabled ? 64 : 128)};
        int differing = 0, shell = 0;
        for (std::size_t p = 0; p < listed.size(); p += 3) {
            bool same = true, onBackground = true;
            for (int k = 0; k < 3; ++k) {
                same = same && listed[p + k] == immediate[p + k];
                onBackground = onBackground && listed[p + k] == background[k];
            }
            differing += same ? 0 : 1;
            shell += onBackground ? 0 : 1;
        }
        const bool good = differing == 0 && shell > width * height / 50;
        failures += good ? 0 : 1;
        std::printf("%s: %d differing pixels of %dx%d, shell %d pixels%s\n", state.what, differing,
                    width, height, shell, good ? "" : "  FAILED");
    }
    DestroyWindow(window);
    return failures == 0 ? 0 : 1;
}
