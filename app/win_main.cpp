// Start-up and the message loop: the only place frames are drawn.
#include <cstdio>

#include "app/main_window_proc.h"
#include "app/viewer_state.h"

static const char windowClassName[] = "OpenGL";
// Windows-1252: the byte 0xB4 (acute accent) stands on each side of the p.
static const char windowTitle[] = " soft by Quillfen - press \xB4p\xB4 key ";
static const char startupText[] = " mouse: touch the window image for movement----- ";
static const char startupCaption[] = "soft by Quillfen - quillfen@example.org ";
static const int windowX = 50;
static const int windowY = 50;
static const double sizeFactor = 0.8;
static const int iconResource = 101;

static int WindowSizeFromScreen(void)
{
    return (int)(sizeFactor * GetSystemMetrics(SM_CYSCREEN));
}

// Without a class or a window no quit message would ever come: say so and stop.
static int FailWith(const char* what)
{
    std::fprintf(stderr, "shell-viewer: %s\n", what);
    return 1;
}

// Returns the last result of GetMessageA: 0 after the quit message, -1 on failure.
static BOOL RunMessageLoop(MSG* msg)
{
    for (;;) {
        while (viewerState.idleHandler != nullptr) {
            if (PeekMessageA(msg, nullptr, 0, 0, PM_NOREMOVE)) {
                break;
            }
            viewerState.idleHandler();
        }
        const BOOL received = GetMessageA(msg, nullptr, 0, 0);
        if (received != 1) {
            return received;
        }
        TranslateMessage(msg);
        DispatchMessageA(msg);
    }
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
        return FailWith("cannot register the window class");
    }

    MessageBoxA(nullptr, startupText, startupCaption, MB_OK);

    viewerState.windowWidth = WindowSizeFromScreen();
    viewerState.windowHeight = WindowSizeFromScreen();

    HWND window = CreateWindowExA(0, windowClassName, windowTitle,
                                  WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, windowX,
                                  windowY, viewerState.windowWidth, viewerState.windowHeight,
                                  nullptr, nullptr, hInstance, nullptr);
    if (window == nullptr) {
        return FailWith("cannot create the window");
    }

    ShowWindow(window, nCmdShow);
    UpdateWindow(window);

    MSG msg = {};
    if (RunMessageLoop(&msg) == -1) {
        // No quit message: what the record holds is not an exit code.
        return FailWith("the message queue failed");
    }
    return (int)msg.wParam;
}
