// The SDL backend against the behaviour the program relies on, on a real X
// display with real OpenGL.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/sdl/backend.h"

namespace {

struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<Seen> seen;
bool resizeBackOnSize = false;
bool destroyAgainOnDestroy = false;
BOOL destroyedAgain = -1;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    seen.push_back({window, message, wParam, lParam});
    if (message == WM_DESTROY && destroyAgainOnDestroy) {
        destroyedAgain = DestroyWindow(window);
        return 0;
    }
    if (message == WM_SIZE && resizeBackOnSize) {
        SetWindowPos(window, HWND_TOP, 0, 0, 300, 200, SWP_NOMOVE);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<UINT> Messages()
{
    std::vector<UINT> messages;
    for (const Seen& s : seen) {
        messages.push_back(s.message);
    }
    return messages;
}

class PlatformTest : public ::testing::Test {
protected:
    // Each test finds the backend as the program does at its start: no
    // windows, classes or formats, nothing queued.
    void SetUp() override
    {
        sdl_backend::ResetBackendState();
        seen.clear();
        resizeBackOnSize = false;
        destroyAgainOnDestroy = false;
        destroyedAgain = -1;
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = "PlatformTest";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }
    void TearDown() override { sdl_backend::ResetBackendState(); }

    HWND Create(int width = 300, int height = 200)
    {
        return CreateWindowExA(0, "PlatformTest", "test \xB4window\xB4", WS_OVERLAPPEDWINDOW, 20,
                               30, width, height, nullptr, nullptr, nullptr, nullptr);
    }

    HDC WithPixelFormat(HWND window)
    {
        HDC dc = GetDC(window);
        PIXELFORMATDESCRIPTOR request = {};
        request.nSize = sizeof(request);
        request.nVersion = 1;
        request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        request.cColorBits = 8;
        request.cDepthBits = 16;
        const int format = ChoosePixelFormat(dc, &request);
        EXPECT_NE(format, 0);
        EXPECT_EQ(SetPixelFormat(dc, format, &request), TRUE);
        return dc;
    }

    // Drains what waits, dispatching it.
    void DispatchWaiting()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
};

TEST_F(PlatformTest, CreateDeliversCreateBeforeReturningAndDestroyDeliversDestroy)
{
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Messages(), std::vector<UINT>{WM_CREATE});
    EXPECT_EQ(seen[0].window, window);

    seen.clear();
    EXPECT_EQ(DestroyWindow(window), TRUE);
    EXPECT_EQ(Messages(), std::vector<UINT>{WM_DESTROY});
    EXPECT_EQ(DestroyWindow(window), FALSE) << "a destroyed handle is no window";
}

TEST_F(PlatformTest, DestroyWindowFromItsOwnDestroyIsRefusedAndTheWindowGoesOnce)
{
    HWND window = Create();
    WithPixelFormat(window);
    ShowWindow(window, SW_SHOWNORMAL);
    seen.clear();
    destroyAgainOnDestroy = true;

    EXPECT_EQ(DestroyWindow(window), TRUE);
    EXPECT_EQ(destroyedAgain, FALSE) << "the window is on its way out already";
    EXPECT_EQ(Messages(), std::vector<UINT>{WM_DESTROY});
    EXPECT_FALSE(win32_core::IsWindow(window));
}

TEST_F(PlatformTest, FirstShowSizesAndUpdateWindowPaintsAtOnceThenPaintIsValid)
{
    HWND window = Create();
    WithPixelFormat(window);
    seen.clear();
    ShowWindow(window, SW_SHOWNORMAL);
    ASSERT_EQ(Messages(), std::vector<UINT>{WM_SIZE});
    EXPECT_EQ(LOWORD(seen[0].lParam), 300);
    EXPECT_EQ(HIWORD(seen[0].lParam), 200);

    seen.clear();
    UpdateWindow(window);
    EXPECT_EQ(Messages(), std::vector<UINT>{WM_PAINT}) << "delivered inside UpdateWindow";

    // The X server's expose and configure of the new window may still ask
    // for paints; each is validated by default processing, so the queue goes
    // quiet instead of painting for ever.
    int quietRounds = 0;
    for (int round = 0; round < 50 && quietRounds < 3; ++round) {
        seen.clear();
        SDL_Delay(20);
        DispatchWaiting();
        quietRounds = seen.empty() ? quietRounds + 1 : 0;
    }
    EXPECT_EQ(quietRounds, 3) << "WM_PAINT keeps coming back";
    MSG msg;
    EXPECT_EQ(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE), FALSE);
    DestroyWindow(window);
}

TEST_F(PlatformTest, SetWindowPosReentersWithSizeOnlyWhenTheSizeChanges)
{
    HWND window = Create(300, 200);
    WithPixelFormat(window);
    ShowWindow(window, SW_SHOWNORMAL);
    seen.clear();

    SetWindowPos(window, HWND_TOP, 80, 80, 300, 200, SWP_NOMOVE);
    EXPECT_TRUE(Messages().empty()) << "same size: no WM_SIZE";

    // A resize whose handler forces the old size back: two nested WM_SIZE,
    // the inner one asking for the size it already has.
    resizeBackOnSize = true;
    SetWindowPos(window, HWND_TOP, 80, 80, 500, 400, SWP_NOMOVE);
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_SIZE, WM_SIZE}));
    EXPECT_EQ(LOWORD(seen[0].lParam), 500);
    EXPECT_EQ(LOWORD(seen[1].lParam), 300);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdl_backend::SdlWindowOf(window), &width, &height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(sdl_backend::SdlWindowOf(window), &x, &y);
    EXPECT_EQ(x, 20) << "SWP_NOMOVE keeps the position";
    EXPECT_EQ(y, 30);
    resizeBackOnSize = false;
    DestroyWindow(window);
}

TEST_F(PlatformTest, PeekWithoutRemoveLeavesTheMessageAndQuitEndsGetMessage)
{
    MSG msg = {};
    EXPECT_EQ(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE), FALSE);
    PostQuitMessage(7);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE), TRUE);
        EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    }
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE), FALSE);
}

Uint32 PushCloseRequest(Uint32 interval, void* window)
{
    (void)interval;
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(sdl_backend::SdlWindowOf(static_cast<HWND>(window)));
    SDL_PushEvent(&close);
    return 0; // once
}

// When the window system shows none of the program's windows, an empty queue
// makes PeekMessageA wait for the next event instead of sending the caller
// off to draw a frame nobody sees. A window the program hid itself is no
// reason to wait.
TEST_F(PlatformTest, PeekWaitsForAnEventWhileEveryShownWindowIsHidden)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
    HWND window = Create();
    WithPixelFormat(window);
    ShowWindow(window, SW_SHOWNORMAL);
    DispatchWaiting();
    MSG msg;
    ASSERT_EQ(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE), FALSE)
        << "shown: nothing to wait for";

    // Unmapped behind the program's back, as a window manager minimizes.
    SDL_HideWindow(sdl_backend::SdlWindowOf(window));
    ASSERT_NE(SDL_AddTimer(200, PushCloseRequest, window), 0) << SDL_GetError();
    ASSERT_EQ(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE), TRUE) << "returned without waiting";
    EXPECT_EQ(msg.message, (UINT)WM_CLOSE);
    EXPECT_EQ(msg.hwnd, window);
    ASSERT_EQ(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE), TRUE);

    // Mapped again: an empty queue says so at once.
    SDL_ShowWindow(sdl_backend::SdlWindowOf(window));
    DispatchWaiting();
    EXPECT_EQ(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE), FALSE);

    ShowWindow(window, SW_HIDE);
    DispatchWaiting();
    EXPECT_EQ(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE), FALSE) << "hidden by the program";
    DestroyWindow(window);
}

TEST_F(PlatformTest, CloseRequestBecomesWmCloseAndDefaultProcessingDestroys)
{
    HWND window = Create();
    WithPixelFormat(window);
    ShowWindow(window, SW_SHOWNORMAL);
    DispatchWaiting();
    seen.clear();

    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(sdl_backend::SdlWindowOf(window));
    SDL_PushEvent(&close);
    DispatchWaiting();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(win32_core::IsWindow(window));
}

// A key's press and release as SDL reports them become the messages Windows
// gives: the press, the characters TranslateMessage makes of it, the release,
// in that order, as system keys (WM_SYS...) with Alt or F10. Which key types
// which character is the key table's (tests/unit/keyboard_mapping_test.cpp);
// a row here for each shape the messages take. The events go straight to the
// translation, not through SDL's queue, which where SDL 3 serves SDL 2
// converts what is pushed.
TEST_F(PlatformTest, KeysBecomePressCharactersAndReleaseInOrder)
{
    HWND window = Create();
    WithPixelFormat(window);
    ShowWindow(window, SW_SHOWNORMAL);
    DispatchWaiting();
    const Uint32 id = SDL_GetWindowID(sdl_backend::SdlWindowOf(window));

    struct Case {
        const char* what;
        SDL_Keycode key;
        Uint16 mod;
        UINT press;                // WM_KEYDOWN, or WM_SYSKEYDOWN for a system key
        std::vector<WPARAM> chars; // in WM_CHAR, or WM_SYSCHAR after a system key
        bool altDown;              // KF_ALTDOWN in the press's flags
    };
    const Case cases[] = {
        {"a character", SDLK_f, KMOD_NONE, WM_KEYDOWN, {102}, false},
        // A byte above 127 arrives as itself, not sign-extended.
        {"a character above 127", 0xE9, KMOD_NONE, WM_KEYDOWN, {0xE9}, false},
        {"no character", SDLK_F1, KMOD_NONE, WM_KEYDOWN, {}, false},
        {"a system key's character", SDLK_f, KMOD_LALT, WM_SYSKEYDOWN, {102}, true},
        {"a system key without Alt", SDLK_F10, KMOD_NONE, WM_SYSKEYDOWN, {}, false},
        // Ctrl+Alt is AltGr: an ordinary key with Alt down, here typing nothing.
        {"AltGr", SDLK_f, KMOD_LCTRL | KMOD_LALT, WM_KEYDOWN, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        SDL_Event down = {};
        down.type = SDL_KEYDOWN;
        down.key.windowID = id;
        down.key.state = SDL_PRESSED;
        down.key.keysym.sym = c.key;
        down.key.keysym.mod = c.mod;
        sdl_backend::TranslateEvent(down);
        SDL_Event up = down;
        up.type = SDL_KEYUP;
        up.key.state = SDL_RELEASED;
        sdl_backend::TranslateEvent(up);
        DispatchWaiting();

        const bool system = c.press == WM_SYSKEYDOWN;
        std::vector<std::pair<UINT, WPARAM>> expected = {{c.press, 0}};
        for (WPARAM ch : c.chars) expected.emplace_back(system ? WM_SYSCHAR : WM_CHAR, ch);
        expected.emplace_back(system ? WM_SYSKEYUP : WM_KEYUP, 0);
        std::vector<std::pair<UINT, WPARAM>> messages; // wParam of the characters only
        for (const Seen& s : seen) {
            const bool character = s.message == WM_CHAR || s.message == WM_SYSCHAR;
            messages.emplace_back(s.message, character ? s.wParam : 0);
        }
        EXPECT_EQ(messages, expected);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ((HIWORD(seen[0].lParam) & KF_ALTDOWN) != 0, c.altDown);
    }
    DestroyWindow(window);
}

TEST_F(PlatformTest, AltF4ClosesThroughTheCloseCommandAndF4AloneDoesNothing)
{
    HWND window = Create();
    WithPixelFormat(window);
    ShowWindow(window, SW_SHOWNORMAL);
    DispatchWaiting();
    const Uint32 id = SDL_GetWindowID(sdl_backend::SdlWindowOf(window));

    const Uint16 mods[] = {KMOD_NONE, KMOD_LALT};
    for (Uint16 mod : mods) {
        seen.clear();
        SDL_Event down = {};
        down.type = SDL_KEYDOWN;
        down.key.windowID = id;
        down.key.state = SDL_PRESSED;
        down.key.keysym.sym = SDLK_F4;
        down.key.keysym.mod = mod;
        SDL_PushEvent(&down);
        DispatchWaiting();
        if (mod == KMOD_NONE) {
            EXPECT_EQ(Messages(), (std::vector<UINT>{WM_KEYDOWN}));
            ASSERT_TRUE(win32_core::IsWindow(window));
        }
    }
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_EQ(seen[1].wParam, (WPARAM)SC_CLOSE);
    EXPECT_FALSE(win32_core::IsWindow(window));
}

TEST_F(PlatformTest, PointerPositionsArePackedAsSigned16BitHalves)
{
    HWND window = Create();
    WithPixelFormat(window);
    ShowWindow(window, SW_SHOWNORMAL);
    DispatchWaiting();
    SetCapture(window);
    const int positions[][2] = {{10, 20}, {-5, -7}, {1200, -300}, {0, 0}};
    for (const auto& p : positions) {
        seen.clear();
        SDL_Event motion = {};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = SDL_GetWindowID(sdl_backend::SdlWindowOf(window));
        motion.motion.x = p[0];
        motion.motion.y = p[1];
        SDL_PushEvent(&motion);
        DispatchWaiting();
        // Pushed events come before what the X server reports meanwhile.
        ASSERT_FALSE(seen.empty());
        const Seen& move = seen.front();
        EXPECT_EQ(move.message, (UINT)WM_MOUSEMOVE);
        EXPECT_EQ((int)(short)LOWORD(move.lParam), p[0]);
        EXPECT_EQ((int)(short)HIWORD(move.lParam), p[1]);
    }
    ReleaseCapture();
    DestroyWindow(window);
}

TEST_F(PlatformTest, PixelFormatTellsTheTruthAboutTheSurface)
{
    HWND window = Create();
    HDC dc = WithPixelFormat(window);
    const int format = GetPixelFormat(dc);
    ASSERT_NE(format, 0);
    PIXELFORMATDESCRIPTOR described = {};
    ASSERT_GE(DescribePixelFormat(dc, format, sizeof(described), &described), format);
    EXPECT_EQ(described.nSize, sizeof(PIXELFORMATDESCRIPTOR));
    EXPECT_EQ(described.iPixelType, PFD_TYPE_RGBA);
    EXPECT_TRUE(described.dwFlags & PFD_DOUBLEBUFFER);
    EXPECT_TRUE(described.dwFlags & PFD_SUPPORT_OPENGL);
    EXPECT_FALSE(described.dwFlags & PFD_NEED_PALETTE);
    EXPECT_GE(described.cDepthBits, 16);

    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(wglMakeCurrent(dc, context), TRUE);
    GLint depth = 0, red = 0, green = 0, blue = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    EXPECT_EQ(described.cDepthBits, depth);
    EXPECT_EQ(described.cRedBits, red);
    EXPECT_EQ(described.cGreenBits, green);
    EXPECT_EQ(described.cBlueBits, blue);
    EXPECT_EQ(described.cColorBits, red + green + blue);
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_EQ(doubleBuffered, GL_TRUE);

    // A window's format is set once.
    EXPECT_EQ(SetPixelFormat(dc, format + 1, &described), FALSE);
    EXPECT_EQ(SetPixelFormat(dc, format, &described), TRUE);

    wglMakeCurrent(nullptr, nullptr);
    EXPECT_EQ(wglDeleteContext(context), TRUE);
    DestroyWindow(window);
}

// No format needs a palette (above), so there are none: the program, which
// makes one only for such a format, is told so if it asks anyway.
// No format needs a palette; one made anyway is kept, selected and realized
// as GDI does it, and every entry maps.
TEST_F(PlatformTest, TrueColourFormatsNeedNoPaletteButOneIsKeptAsGdiKeepsIt)
{
    HWND window = Create();
    HDC dc = WithPixelFormat(window);
    PIXELFORMATDESCRIPTOR granted = {};
    ASSERT_GT(DescribePixelFormat(dc, GetPixelFormat(dc), sizeof granted, &granted), 0);
    EXPECT_EQ(granted.dwFlags & PFD_NEED_PALETTE, 0u);
    struct {
        LOGPALETTE header;
        PALETTEENTRY more[1];
    } two = {{0x300, 2, {{1, 2, 3, 0}}}, {{4, 5, 6, 0}}};
    const HPALETTE palette = CreatePalette(&two.header);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(RealizePalette(dc), 0u) << "nothing selected yet";
    EXPECT_EQ(SelectPalette(dc, palette, FALSE), nullptr);
    EXPECT_EQ(SelectPalette(dc, palette, FALSE), palette);
    EXPECT_EQ(RealizePalette(dc), 2u);
    EXPECT_EQ(UnrealizeObject(palette), TRUE);
    EXPECT_EQ(UnrealizeObject(nullptr), FALSE);
    DestroyWindow(window);
}

} // namespace
