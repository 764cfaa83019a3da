// The platform contract of the viewer: the windowing, GDI and WGL operations the
// program calls, by the names and with the meanings the Win32 API gives them.
//
// On Windows this is the real API, and of ours only the standard error line
// (platform/standard_error.h) is compiled. Elsewhere it
// declares exactly the subset the program uses, and the Win32 core
// (platform/core/) gives it its meaning once, over one of three backends: SDL
// on Linux (platform/sdl/, with the system's OpenGL), a web page
// (platform/web/, with our GL 1.1 subset over WebGL), and the tests' null
// backend (platform/null/, no display; GL is the test's).
//
// What the core and its backends support, and where they differ from Win32:
//   windows     top-level only (no child windows, no menus); outer size ==
//               client size (no frame is known before a window manager
//               decorates it); every window owns its device context
//   queue       PeekMessageA/GetMessageA ignore window and range filters;
//               with nothing queued and every shown window minimized (or
//               unmapped by the window manager), PeekMessageA waits for the
//               next event instead of returning FALSE, so that an idle loop
//               draws nothing nobody can see
//   sizing      SetWindowPos takes a maximized or full-screen window out of
//               that state before it sizes it; a window's size is also its
//               minimum and maximum size for the window system (managers
//               offer no resizing, tiling ones float it); a manager's
//               maximized or full-screen state reaches WM_SIZE even when it
//               leaves the size as it is
//   messages    WM_CREATE, WM_DESTROY, WM_CLOSE, WM_SIZE, WM_PAINT,
//               WM_MOUSEMOVE, WM_[LRM]BUTTON{DOWN,UP}, WM_KEYDOWN/UP, WM_CHAR
//               (Windows-1252), WM_SYSKEYDOWN/UP and WM_SYSCHAR (keys with
//               Alt, and F10), WM_SYSCOMMAND (SC_CLOSE from Alt+F4), WM_QUIT;
//               nothing else is ever generated
//   typing      what a key types is the layout's character as the platform
//               tells it, made into WM_CHAR by the core as Windows does
//               (Shift and Caps Lock for letters' case, Ctrl for control
//               codes, '?' outside the code page); where the platform tells
//               only a key's unmodified symbol (SDL), a layout's shifted
//               symbols other than capitals, its Ctrl+Alt (AltGr) level and
//               the keypad type nothing (no input methods)
//   pixel formats  RGBA only, always truthful about what GLX/EGL/WebGL granted;
//               never PFD_NEED_PALETTE (but the null backend's, where a test
//               describes one)
//   palettes    logical palettes are kept, selected and realized as GDI
//               does, but no backend's format needs one, so none changes
//               what the screen shows
//   text        every string crossing the API is Windows-1252
//   icons       LoadIconA: the program's own icons only (no system icons),
//               each the image with the most colours, then the most pixels,
//               of its .ico file, chosen when the program is built
#pragma once

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <GL/gl.h>
#include <windows.h>

#else

#include <GL/gl.h>
#include <cstdint>

// Calling conventions only matter to 32-bit Windows.
#define WINAPI
#define CALLBACK

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef void* HGDIOBJ;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Opaque handles; each backend defines the structures.
typedef struct PlatformWindow* HWND;
typedef struct PlatformDeviceContext* HDC;
typedef struct PlatformGLContext* HGLRC;
typedef struct PlatformPalette* HPALETTE;
typedef struct PlatformModule* HINSTANCE;
typedef struct PlatformIcon* HICON;
typedef struct PlatformCursor* HCURSOR;
typedef struct PlatformBrush* HBRUSH;
typedef struct PlatformMenu* HMENU;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the descriptor is a 40-byte record");

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

// Window messages.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSCOMMAND 0x0112
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311

// Mouse-message wParam flags.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// Virtual keys that reach WM_KEYDOWN.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79

// Key-message lParam, flags of its high word: the Alt key was down; the key
// was down before the message (previous key state); the key is being
// released (transition state).
#define KF_ALTDOWN 0x2000
#define KF_REPEAT 0x4000
#define KF_UP 0x8000

// WM_SYSCOMMAND.
#define SC_CLOSE 0xF060

// Class and window styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_OWNDC 0x0020
#define WS_OVERLAPPED 0x00000000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_THICKFRAME 0x00040000L
#define WS_SYSMENU 0x00080000L
#define WS_CAPTION 0x00C00000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_VISIBLE 0x10000000L
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

// SetWindowPos.
#define HWND_TOP ((HWND)0)
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010

// PeekMessage.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// MessageBox.
#define MB_OK 0x00000000L
#define MB_ICONERROR 0x00000010L
#define IDOK 1

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

// Integer resource identifiers travel in the name pointer, as on Windows.
#define MAKEINTRESOURCEA(i) ((LPSTR)((uintptr_t)((WORD)(i))))
#define IS_INTRESOURCE(p) ((((uintptr_t)(p)) >> 16) == 0)
#define IDC_ARROW MAKEINTRESOURCEA(32512)

#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xffff))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)((WORD)(l) | ((DWORD)(WORD)(h) << 16)))

// Pixel formats.
#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0
#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_NEED_PALETTE 0x00000080

// Resources. On Windows the linker puts them into the module; here the build
// converts each icon file (.ico) into the pixels of its image with the most
// colours, then the most pixels, and lists them by id in this table, which
// ends with an entry of id 0 (resources/). LoadIconA finds an icon in it.
// The program's name comes with them.
struct PlatformResource {
    WORD id;
    WORD width;
    WORD height;
    const BYTE* rgba; // width x height x (red, green, blue, alpha), top row first
};

// The functions have C names, as <windows.h> gives them: a test or a
// preloaded library can stand in for one by its plain name.
extern "C" {

extern const PlatformResource platformResources[];
// The program's name, given with its resources: desktops know the program's
// windows by it (X11 WM_CLASS, Wayland app id).
extern const char platformProgramName[];

// The program's entry point; the backend's main() calls it.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// Windows and classes.
WORD WINAPI RegisterClassA(const WNDCLASSA* wndClass);
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
BOOL WINAPI ShowWindow(HWND window, int cmdShow);
BOOL WINAPI UpdateWindow(HWND window);
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HDC WINAPI BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
HWND WINAPI SetCapture(HWND window);
BOOL WINAPI ReleaseCapture(void);
int WINAPI GetSystemMetrics(int index);

// Message queue.
BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL WINAPI GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
void WINAPI PostQuitMessage(int exitCode);

// Dialogs.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Device contexts, pixel formats and palettes.
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
HWND WINAPI WindowFromDC(HDC dc);
int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd);
int WINAPI GetPixelFormat(HDC dc);
int WINAPI DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd);
HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT WINAPI RealizePalette(HDC dc);
BOOL WINAPI UnrealizeObject(HGDIOBJ object);
BOOL WINAPI SwapBuffers(HDC dc);

// OpenGL rendering contexts.
HGLRC WINAPI wglCreateContext(HDC dc);
BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context);
BOOL WINAPI wglDeleteContext(HGLRC context);

} // extern "C"

#endif
