// The viewer window's procedure: context life cycle, fixed size, palette,
// mouse to trackball, key commands. It never draws; it asks for frames.
#include "app/main_window_proc.h"

#include "app/redraw_protocol.h"
#include "app/window_size.h"
#include "render/viewer_context.h"
#include "state/viewer_state.h"
#include "trackball/trackball.h"

static const int leftButton = 1;

// The character the Esc key types, as WM_CHAR brings it.
static const WPARAM escapeCharacter = 0x1B;

// Client pixels: signed 16-bit halves of lParam, widened.
static int PointerX(LPARAM lParam)
{
    return (int)(short)LOWORD(lParam);
}

static int PointerY(LPARAM lParam)
{
    return (int)(short)HIWORD(lParam);
}

static int Toggled(int flag)
{
    return flag == 0 ? 1 : 0;
}

static LRESULT OnCreate(HWND hWnd)
{
    CreateViewerContext(hWnd);
    return 0;
}

static LRESULT OnDestroy(HWND hWnd)
{
    if (viewerState.renderContext != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(viewerState.renderContext);
    }
    viewerState.idleHandler = nullptr;
    ReleaseDC(hWnd, viewerState.deviceContext);
    PostQuitMessage(0);
    return 0;
}

static void RealizeViewerPalette(void)
{
    UnrealizeObject(viewerState.colorPalette);
    SelectPalette(viewerState.deviceContext, viewerState.colorPalette, FALSE);
    RealizePalette(viewerState.deviceContext);
}

// Returns 1 when wParam is a key command (and carries it out).
static int HandleKeyCommand(HWND hWnd, WPARAM wParam)
{
    switch (wParam) {
    case escapeCharacter:
        DestroyWindow(hWnd);
        return 1;
    case 'f':
        viewerState.fogEnabled = Toggled(viewerState.fogEnabled);
        RequestRedraw();
        return 1;
    case 'p':
        viewerState.wireframeEnabled = Toggled(viewerState.wireframeEnabled);
        RequestRedraw();
        return 1;
    case 'j':
    case 'k':
        // Commands without a state of their own: a frame only.
        RequestRedraw();
        return 1;
    default:
        return 0;
    }
}

LRESULT CALLBACK MainWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int haveContext = viewerState.renderContext != nullptr;

    switch (message) {
    case WM_CREATE:
        return OnCreate(hWnd);

    case WM_DESTROY:
        return OnDestroy(hWnd);

    case WM_SIZE:
        if (haveContext) {
            // The window keeps the size its screen gives it; only the
            // position may change. That size changes only with the screen (a
            // page's viewport, a phone turned). SWP_NOMOVE: the position
            // given (80, 80) is ignored.
            viewerState.windowWidth = WindowSideForScreen();
            viewerState.windowHeight = viewerState.windowWidth;
            SetWindowPos(hWnd, HWND_TOP, 80, 80, viewerState.windowWidth, viewerState.windowHeight,
                         SWP_NOMOVE);
            return 0;
        }
        break;

    case WM_PAINT:
        if (haveContext) {
            PAINTSTRUCT paint;
            BeginPaint(hWnd, &paint);
            RequestRedraw();
            EndPaint(hWnd, &paint);
            return 0;
        }
        break;

    case WM_MOUSEMOVE:
        if (haveContext) {
            if (DragTo(PointerX(lParam), PointerY(lParam))) {
                RequestRedraw();
            }
        }
        break;

    case WM_LBUTTONDOWN:
        if (haveContext) {
            SetCapture(hWnd);
            BeginDrag(leftButton, PointerX(lParam), PointerY(lParam));
            return 0;
        }
        break;

    case WM_LBUTTONUP:
        if (haveContext) {
            ReleaseCapture();
            if (EndDrag(leftButton, PointerX(lParam), PointerY(lParam))) {
                RequestRedraw();
            }
            return 0;
        }
        break;

    case WM_CHAR:
        if (HandleKeyCommand(hWnd, wParam)) {
            return 0;
        }
        break;

    case WM_QUERYNEWPALETTE:
        if (viewerState.colorPalette != nullptr) {
            RealizeViewerPalette();
            RequestRedraw();
            return 1;
        }
        break;

    case WM_PALETTECHANGED:
        if (viewerState.colorPalette != nullptr && (HWND)wParam != hWnd) {
            RealizeViewerPalette();
            RequestRedraw();
            return 0;
        }
        break;

    default:
        break;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}
