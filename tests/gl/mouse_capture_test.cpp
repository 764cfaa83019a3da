// The mouse capture on a real X display: while a window holds it, every move
// of the real pointer (moved through XTest) reaches that window once, in
// client pixels, even where SDL drops the move; without the capture nothing
// is made up. SDL dropping moves is played by an event filter that takes
// every motion event away.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <SDL_syswm.h>

#include "platform/sdl/backend.h"

// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

struct Move {
    int x, y;
    bool operator==(const Move&) const = default;
};

std::vector<Move> moves;
std::vector<Move> releases;
// Whether the window takes the capture on a press and gives it up on the
// release, as the viewer does.
bool captureOnPress = false;

LRESULT CALLBACK MoveRecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEMOVE) {
        moves.push_back({(short)LOWORD(lParam), (short)HIWORD(lParam)});
    } else if (message == WM_LBUTTONDOWN && captureOnPress) {
        SetCapture(window);
    } else if (message == WM_LBUTTONUP) {
        releases.push_back({(short)LOWORD(lParam), (short)HIWORD(lParam)});
        if (captureOnPress) {
            ReleaseCapture();
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int SDLCALL DropMotion(void*, SDL_Event* event)
{
    return event->type == SDL_MOUSEMOTION ? 0 : 1;
}

// Moves the real pointer, as a user would, on a connection of its own.
class Pointer {
public:
    Pointer() : display(XOpenDisplay(nullptr)) {}
    ~Pointer()
    {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    bool usable() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return display != nullptr &&
               XTestQueryExtension(display, &event, &error, &major, &minor) == True;
    }
    // To a root position; returns once the server has moved it.
    void moveTo(int x, int y)
    {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XSync(display, False);
    }
    void button(bool down)
    {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XSync(display, False);
    }

private:
    Display* display;
};

class MouseCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdl_backend::ResetBackendState();
        moves.clear();
        releases.clear();
        captureOnPress = false;
        ASSERT_TRUE(pointer.usable()) << "XTest is needed to move the pointer";
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = MoveRecordingProc;
        windowClass.lpszClassName = "MouseCaptureTest";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        window = CreateWindowExA(0, "MouseCaptureTest", "capture", WS_OVERLAPPEDWINDOW, 100, 120,
                                 300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        // Where the client area's origin is on the screen, by SDL's account.
        SDL_GetWindowPosition(sdl_backend::SdlWindowOf(window), &originX, &originY);
        pointer.moveTo(originX + 10, originY + 10);
        DispatchWaiting();
        moves.clear();
    }
    void TearDown() override
    {
        SDL_SetEventFilter(nullptr, nullptr);
        sdl_backend::ResetBackendState();
    }

    void DispatchWaiting()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
    }

    Pointer pointer;
    HWND window = nullptr;
    int originX = 0;
    int originY = 0;
};

// Each move of the pointer, inside the window, right of it, below and right
// of it, and left of it, reaches the window holding the capture once.
void ExpectEveryMoveOnce(Pointer& pointer, int originX, int originY)
{
    const Move clientPositions[] = {{150, 100}, {600, 100}, {600, 450}, {-40, 100}, {20, 30}};
    for (const Move& to : clientPositions) {
        moves.clear();
        pointer.moveTo(originX + to.x, originY + to.y);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
        EXPECT_EQ(moves, std::vector<Move>{to}) << "to (" << to.x << ", " << to.y << ")";
    }
}

TEST_F(MouseCaptureTest, EveryMoveReachesTheCapturingWindowOnce)
{
    SetCapture(window);
    ExpectEveryMoveOnce(pointer, originX, originY);
}

TEST_F(MouseCaptureTest, MovesSdlDropsAreFollowedWhileTheCaptureIsHeld)
{
    SDL_SetEventFilter(DropMotion, nullptr);
    SetCapture(window);
    ExpectEveryMoveOnce(pointer, originX, originY);
}

TEST_F(MouseCaptureTest, AWaitForMessagesEndsForAMoveSdlDrops)
{
    SDL_SetEventFilter(DropMotion, nullptr);
    SetCapture(window);
    const Move to = {500, 260};
    std::atomic<bool> waiting{false};
    std::thread mover([&] {
        while (!waiting.load()) {
            std::this_thread::yield();
        }
        Pointer own;
        own.moveTo(originX + to.x, originY + to.y);
    });
    MSG msg = {};
    waiting.store(true);
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    mover.join();
    ASSERT_EQ(got, TRUE);
    EXPECT_EQ(msg.message, (UINT)WM_MOUSEMOVE);
    EXPECT_EQ((Move{(short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam)}), to);
}

// SDL places a button where the last move it delivered left the pointer.
TEST_F(MouseCaptureTest, AReleaseAfterDroppedMovesIsWhereTheLastMoveWent)
{
    SDL_SetEventFilter(DropMotion, nullptr);
    SetCapture(window);
    pointer.moveTo(originX + 600, originY + 100);
    DispatchWaiting();
    SDL_Event release = {};
    release.type = SDL_MOUSEBUTTONUP;
    release.button.windowID = SDL_GetWindowID(sdl_backend::SdlWindowOf(window));
    release.button.button = SDL_BUTTON_LEFT;
    release.button.x = 10;
    release.button.y = 10;
    SDL_PushEvent(&release);
    DispatchWaiting();
    EXPECT_EQ(releases, (std::vector<Move>{{600, 100}}));
}

// SDL 3 ends the pointer grab when it reads, after a press, that the pointer
// entered the window just before it: the grab the press made is gone by the
// time the window takes the capture.
TEST_F(MouseCaptureTest, ADragWhoseGrabSdlEndedStillEndsInTheWindow)
{
    captureOnPress = true;
    pointer.button(true);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl_backend::SdlWindowOf(window), &info));
    XUngrabPointer(info.info.x11.display, CurrentTime);
    XSync(info.info.x11.display, False);
    DispatchWaiting();
    ASSERT_EQ(win32_core::CaptureWindow(), window) << "the press took the capture";

    pointer.moveTo(originX + 600, originY + 450);
    DispatchWaiting();
    pointer.button(false);
    MSG msg = {};
    while (releases.empty() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(moves, (std::vector<Move>{{600, 450}}));
    EXPECT_EQ(releases, (std::vector<Move>{{600, 450}}));
    EXPECT_EQ(win32_core::CaptureWindow(), nullptr);
}

TEST_F(MouseCaptureTest, WithoutTheCaptureNothingIsMadeUp)
{
    SDL_SetEventFilter(DropMotion, nullptr);
    SetCapture(window);
    ReleaseCapture();
    pointer.moveTo(originX + 600, originY + 100);
    DispatchWaiting();
    pointer.moveTo(originX + 150, originY + 100);
    DispatchWaiting();
    EXPECT_TRUE(moves.empty());
}

} // namespace
