// Start-up: class, start-up box, window, then the message loop.
#include "app/main_window_proc.h"
#include "app/message_loop.h"
#include "app/window_size.h"
#include "platform/standard_error.h"
#include "state/viewer_state.h"

static const char windowClassName[] = "OpenGL";
// Windows-1252: the byte 0xB4 (acute accent) stands on each side of the p.
static const char windowTitle[] = " soft by Quillfen - press \xB4p\xB4 key ";
static const char startupText[] = " mouse: touch the window image for movement----- ";
static const char startupCaption[] = "soft by Quillfen - quillfen@example.org ";
static const int windowX = 50;
static const int windowY = 50;
static const int iconResource = 101;

// Without a class or a window no quit message would ever come: say so and
// stop. A windowed program on Windows has no console to write to unless
// someone redirected its output, so the box comes too.
static int FailWith(const char* what)
{
    SayOnStandardError("%s\n", what);
    MessageBoxA(nullptr, what, "Error", MB_OK | MB_ICONERROR);
    return 1;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    (void)hPrevInstance;
    (void)lpCmdLine;

    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = hInstance;
    windowClass.hIcon = LoadIconA(hInstance, MAKEINTRESOURCEA(iconResource));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = windowClassName;
    if (RegisterClassA(&windowClass) == 0) {
        return FailWith("RegisterClassA failed");
    }

    MessageBoxA(nullptr, startupText, startupCaption, MB_OK);

    viewerState.windowWidth = WindowSideForScreen();
    viewerState.windowHeight = viewerState.windowWidth;

    HWND window = CreateWindowExA(0, windowClassName, windowTitle,
                                  WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, windowX,
                                  windowY, viewerState.windowWidth, viewerState.windowHeight,
                                  nullptr, nullptr, hInstance, nullptr);
    if (window == nullptr) {
        return FailWith("CreateWindowExA failed");
    }

    ShowWindow(window, nCmdShow);
    UpdateWindow(window);

    MSG msg = {};
    if (RunMessageLoop(&msg) == -1) {
        // No quit message: what the record holds is not an exit code.
        return FailWith("GetMessageA failed");
    }
    return (int)msg.wParam;
}
