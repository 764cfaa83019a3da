// The message loop, the window procedure's mouse handling, the trackball and
// the redraw protocol together, with a scripted message queue in place of the
// platform's and a frame that only notes what it would have drawn.
//
// Messages arrive in batches: at once, after a number of frames, or when the
// loop has nothing left to do and waits. When the script runs out while the
// loop waits, GetMessageA reports the quit message.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "app/main_window_proc.h"
#include "app/message_loop.h"
#include "platform/platform.h"
#include "render/frame_rendering.h"
#include "render/pixel_format.h"
#include "render/scene_setup.h"
#include "state/viewer_state.h"
#include "tests/support/viewer_state_fixture.h"
#include "trackball/trackball.h"

namespace {

// What a frame would have applied and shown.
struct Frame {
    int rotationActive;
    float rotationAngle;
    Vec3 rotationAxis;
    int fogEnabled;
};

enum class Lands { AtOnce, AfterFrames, WhenWaiting };

struct Arrival {
    Lands when;
    int frames; // for AfterFrames: frames drawn since the previous arrival
    std::vector<MSG> messages;
};

// Fake handles: only their identity matters.
char windowObject, deviceObject, contextObject;
HWND const fakeWindow = reinterpret_cast<HWND>(&windowObject);
HDC const fakeDevice = reinterpret_cast<HDC>(&deviceObject);
HGLRC const fakeContext = reinterpret_cast<HGLRC>(&contextObject);

constexpr size_t frameLimit = 1000; // a loop that never waits again

struct ScriptedPlatform {
    std::deque<Arrival> script;
    std::deque<MSG> queue;
    int framesSinceArrival = 0;
    std::vector<Frame> frames;
    int peeks = 0;
    int gets = 0;
    BOOL failingGet = FALSE; // GetMessageA's result once the script is over
    HWND capture = nullptr;
    int captureTakenDuringDrag = 0;

    void Land()
    {
        for (const MSG& m : script.front().messages) {
            queue.push_back(m);
        }
        script.pop_front();
        framesSinceArrival = 0;
    }

    // Lands what is due; a waiting loop receives the next batch whatever it
    // was scripted for, so a missing frame shows in the record, not as a hang.
    void LandDue(bool loopWaits)
    {
        while (!script.empty()) {
            const Arrival& next = script.front();
            const bool due =
                next.when == Lands::AtOnce ||
                (next.when == Lands::AfterFrames && framesSinceArrival >= next.frames) || loopWaits;
            if (!due) {
                return;
            }
            Land();
            if (loopWaits) {
                return;
            }
        }
    }
};

ScriptedPlatform platform;

MSG Message(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    MSG msg = {};
    msg.hwnd = message == WM_QUIT ? nullptr : fakeWindow;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    return msg;
}

MSG Mouse(UINT message, int x, int y)
{
    const WPARAM buttons = message == WM_LBUTTONUP ? 0 : MK_LBUTTON;
    return Message(message, buttons, MAKELPARAM(x, y));
}

MSG Down(int x, int y)
{
    return Mouse(WM_LBUTTONDOWN, x, y);
}
MSG MoveTo(int x, int y)
{
    return Mouse(WM_MOUSEMOVE, x, y);
}
MSG Up(int x, int y)
{
    return Mouse(WM_LBUTTONUP, x, y);
}
MSG Paint()
{
    return Message(WM_PAINT);
}
MSG Char(char c)
{
    return Message(WM_CHAR, (WPARAM)(unsigned char)c);
}
MSG Quit()
{
    return Message(WM_QUIT);
}

Arrival AtOnce(std::vector<MSG> messages)
{
    return {Lands::AtOnce, 0, std::move(messages)};
}
Arrival AfterFrames(int n, std::vector<MSG> messages)
{
    return {Lands::AfterFrames, n, std::move(messages)};
}
Arrival WhenWaiting(std::vector<MSG> messages)
{
    return {Lands::WhenWaiting, 0, std::move(messages)};
}

} // namespace

// --- Stand-ins for the platform and the rendering parts ----------------------

BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(filterMin, 0u);
    EXPECT_EQ(filterMax, 0u);
    EXPECT_EQ(removeMsg, (UINT)PM_NOREMOVE) << "a peek before a frame must leave the message";
    ++platform.peeks;
    platform.LandDue(false);
    if (platform.queue.empty()) {
        return FALSE;
    }
    *msg = platform.queue.front();
    if (removeMsg & PM_REMOVE) {
        platform.queue.pop_front();
    }
    return TRUE;
}

BOOL WINAPI GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(filterMin, 0u);
    EXPECT_EQ(filterMax, 0u);
    ++platform.gets;
    platform.LandDue(false);
    if (platform.queue.empty()) {
        platform.LandDue(true);
    }
    if (platform.queue.empty()) {
        if (platform.failingGet) {
            return platform.failingGet;
        }
        *msg = Quit();
        return 0;
    }
    *msg = platform.queue.front();
    platform.queue.pop_front();
    return msg->message == WM_QUIT ? 0 : 1;
}

BOOL WINAPI TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    if (msg->hwnd != fakeWindow) {
        return 0;
    }
    return MainWindowProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void WINAPI PostQuitMessage(int exitCode)
{
    platform.queue.push_back(Message(WM_QUIT, (WPARAM)exitCode));
}

LRESULT WINAPI DefWindowProcA(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

HDC WINAPI BeginPaint(HWND, PAINTSTRUCT* paint)
{
    *paint = PAINTSTRUCT{};
    return fakeDevice;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT*)
{
    return TRUE;
}

HWND WINAPI SetCapture(HWND window)
{
    // Taken before the trackball hears of the press.
    platform.captureTakenDuringDrag += viewerState.dragActive;
    const HWND previous = platform.capture;
    platform.capture = window;
    return previous;
}

BOOL WINAPI ReleaseCapture(void)
{
    platform.capture = nullptr;
    return TRUE;
}

BOOL WINAPI DestroyWindow(HWND window)
{
    MainWindowProc(window, WM_DESTROY, 0, 0);
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND, HWND, int, int, int, int, UINT)
{
    return TRUE;
}

HDC WINAPI GetDC(HWND)
{
    return fakeDevice;
}

int WINAPI ReleaseDC(HWND, HDC)
{
    return 1;
}

HGLRC WINAPI wglCreateContext(HDC)
{
    return fakeContext;
}

BOOL WINAPI wglMakeCurrent(HDC, HGLRC)
{
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC)
{
    return TRUE;
}

// The fake context never fails: no error box.
HWND WINAPI WindowFromDC(HDC)
{
    return fakeWindow;
}

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR, UINT)
{
    ADD_FAILURE() << "unexpected box: " << text;
    return IDOK;
}

BOOL WINAPI UnrealizeObject(HGDIOBJ)
{
    return TRUE;
}

HPALETTE WINAPI SelectPalette(HDC, HPALETTE, BOOL)
{
    return nullptr;
}

UINT WINAPI RealizePalette(HDC)
{
    return 0;
}

void ConfigurePixelFormat(HDC)
{
}

void BuildColorPalette(HDC)
{
}

void InitializeScene(void)
{
}

void CompileMeshList(void)
{
}

void RenderFrame(void)
{
    platform.frames.push_back({viewerState.rotationActive, viewerState.rotationAngle,
                               viewerState.rotationAxis, viewerState.fogEnabled});
    ++platform.framesSinceArrival;
    if (platform.frames.size() == frameLimit) {
        // Pull the plug: a loop that never peeks would not see a quit message.
        ADD_FAILURE() << "frames went on without end";
        platform.script.clear();
        platform.queue.push_back(Quit());
        viewerState.idleHandler = nullptr;
    }
}

// --- Tests -------------------------------------------------------------------

namespace {

class MessageLoopTest : public ViewerStateFixture<> {
protected:
    void SetUp() override
    {
        ViewerStateFixture::SetUp();
        platform = ScriptedPlatform{};
    }

    // The window as CreateWindowExA leaves it: rendering context in place.
    void CreateWindow() { MainWindowProc(fakeWindow, WM_CREATE, 0, 0); }

    void Stop()
    {
        viewerState.rotationActive = 0;
        viewerState.spinContinues = 0;
        viewerState.rotationAngle = 0.0f;
    }

    BOOL Run(std::vector<Arrival> script)
    {
        platform.script.assign(script.begin(), script.end());
        MSG msg = {};
        loopResult = RunMessageLoop(&msg);
        lastMessage = msg;
        EXPECT_TRUE(platform.script.empty()) << "the loop ended before the script did";
        return loopResult;
    }

    const std::vector<Frame>& Frames() const { return platform.frames; }

    BOOL loopResult = 0;
    MSG lastMessage = {};
};

// The spin the program starts with, unchanged.
void ExpectStartSpin(const Frame& f)
{
    EXPECT_EQ(f.rotationActive, 1);
    EXPECT_EQ(f.rotationAngle, initialViewerState.rotationAngle);
    EXPECT_EQ(f.rotationAxis.x, initialViewerState.rotationAxis.x);
    EXPECT_EQ(f.rotationAxis.y, initialViewerState.rotationAxis.y);
    EXPECT_EQ(f.rotationAxis.z, initialViewerState.rotationAxis.z);
}

// The increment of a one-pixel step towards +x on the screen: about +y.
void ExpectOnePixelRight(const Frame& f)
{
    EXPECT_EQ(f.rotationActive, 1);
    EXPECT_NEAR(f.rotationAngle, 90 * pixelStep, 2e-6);
    EXPECT_NEAR(f.rotationAxis.x, 0.0, 2e-8);
    EXPECT_NEAR(f.rotationAxis.y, pixelStep, 2e-8);
    EXPECT_NEAR(f.rotationAxis.z, 0.0, 2e-8);
}

// Three moves handled before the queue runs empty give one frame, with the
// increment of the last move only: not one frame per move, and not the sum.
TEST_F(MessageLoopTest, MovesBetweenTwoFramesApplyOnlyTheLastIncrementOnce)
{
    CreateWindow();
    Run({AtOnce({Paint()}), AfterFrames(2, {Down(440, 440)}),
         WhenWaiting({MoveTo(500, 500), MoveTo(431, 432), MoveTo(432, 432)}),
         WhenWaiting({Up(432, 432)}), AfterFrames(3, {Quit()})});

    ASSERT_EQ(Frames().size(), 2u + 1u + 1u + 3u);
    // The start-up spin, and one more frame of it after the press.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectStartSpin(Frames()[i]);
    }
    // The drag: one frame for the three moves, turning by the last step.
    ExpectOnePixelRight(Frames()[3]);
    // Released away from the press: every frame repeats that step.
    for (int i = 4; i < 7; ++i) {
        SCOPED_TRACE(i);
        ExpectOnePixelRight(Frames()[i]);
    }
    EXPECT_EQ(loopResult, 0);
}

// A burst of requests with the model at rest is one frame, showing the state
// after the whole burst.
TEST_F(MessageLoopTest, BurstOfRequestsGivesOneFrame)
{
    CreateWindow();
    Stop();
    Run({AtOnce({Paint(), Char('j'), Paint(), Char('k')}),
         WhenWaiting({Char('f'), Char('j'), Char('f'), Char('f')})});

    ASSERT_EQ(Frames().size(), 2u);
    EXPECT_EQ(Frames()[0].fogEnabled, 0);
    EXPECT_EQ(Frames()[1].fogEnabled, 1);
    EXPECT_EQ(Frames()[1].rotationActive, 0);
}

// While the model spins the loop never waits: frames follow one another, each
// after a peek that found nothing.
TEST_F(MessageLoopTest, SpinKeepsFramesComingWithoutRequests)
{
    CreateWindow();
    Run({AtOnce({Paint()}), AfterFrames(25, {Quit()})});

    ASSERT_EQ(Frames().size(), 25u);
    for (const Frame& f : Frames()) {
        ExpectStartSpin(f);
    }
    EXPECT_GE(platform.peeks, 26);
    EXPECT_EQ(platform.gets, 2); // the paint, then the quit
}

// A press during the spin lets the frame in hand be the last one; after that
// the loop waits for input.
TEST_F(MessageLoopTest, PressDuringSpinGivesExactlyOneMoreFrame)
{
    CreateWindow();
    Run({AtOnce({Paint()}), AfterFrames(4, {Down(300, 300)})});

    ASSERT_EQ(Frames().size(), 5u);
    ExpectStartSpin(Frames()[4]);
    EXPECT_EQ(viewerState.idleHandler, nullptr);
    EXPECT_EQ(viewerState.dragActive, 1);
}

// A click during the spin: one more frame, which no longer turns the model.
TEST_F(MessageLoopTest, ClickDuringSpinGivesOneStillFrame)
{
    CreateWindow();
    Run({AtOnce({Paint()}), AfterFrames(2, {Down(300, 300), Up(300, 300)})});

    ASSERT_EQ(Frames().size(), 3u);
    EXPECT_EQ(Frames()[2].rotationActive, 0);
    EXPECT_EQ(Frames()[2].rotationAngle, 0.0f);
}

// A press on a still model asks for nothing; the drag's first frame comes with
// its first move, and a pointer at rest draws nothing more until something
// else asks for a frame, which then applies the latest step once more.
TEST_F(MessageLoopTest, PressOnStillModelDrawsNothingUntilTheFirstMove)
{
    CreateWindow();
    Stop();
    Run({AtOnce({Down(431, 432)}), WhenWaiting({MoveTo(432, 432)}), WhenWaiting({Char('j')})});

    EXPECT_EQ(platform.capture, fakeWindow)
        << "the window holds the mouse while the button is down";
    ASSERT_EQ(Frames().size(), 2u);
    ExpectOnePixelRight(Frames()[0]);
    ExpectOnePixelRight(Frames()[1]);
}

// With the mouse captured, positions left of and above the window arrive as
// negative numbers in lParam's 16-bit halves and turn the model that way.
TEST_F(MessageLoopTest, CapturedDragOutsideTheWindowTurnsTheModel)
{
    CreateWindow();
    Stop();
    Run({AtOnce({Down(432, 432)}), WhenWaiting({MoveTo(-100, 432)}),
         WhenWaiting({MoveTo(-100, -30000)}), WhenWaiting({Up(-100, -30000)}),
         AfterFrames(1, {Quit()})});

    EXPECT_EQ(platform.captureTakenDuringDrag, 0) << "capture comes before the trackball";
    EXPECT_EQ(platform.capture, nullptr) << "the release gives the capture back";
    ASSERT_EQ(Frames().size(), 3u);
    // Centre to the left rim: a turn about -y.
    EXPECT_NEAR(Frames()[0].rotationAngle, 90 * std::sqrt(2.0), 2e-5);
    EXPECT_NEAR(Frames()[0].rotationAxis.y, -1.0, 1e-6);
    // Left rim towards the top of the rim: about -z, the view's axis.
    EXPECT_GT(Frames()[1].rotationAngle, 1.0f);
    EXPECT_LT(Frames()[1].rotationAxis.z, -0.1f);
    // Released away from the press, outside: the spin goes on with that step.
    EXPECT_EQ(Frames()[2].rotationAngle, Frames()[1].rotationAngle);
    EXPECT_EQ(viewerState.spinContinues, 1);
}

// Moves and releases with no drag to continue or end change nothing and ask
// for no frame: only the key's request draws.
TEST_F(MessageLoopTest, MouseWithoutADragAsksForNoFrame)
{
    CreateWindow();
    Stop();
    Run({AtOnce({MoveTo(500, 500), Up(500, 500)}), WhenWaiting({Char('j')})});

    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frames()[0].rotationActive, 0);
}

// Before WM_CREATE has made the rendering context the mouse does nothing.
TEST_F(MessageLoopTest, MouseIsIgnoredWithoutARenderingContext)
{
    Run({AtOnce({Down(0, 0), MoveTo(5, 5), Up(0, 0)}), WhenWaiting({Paint()})});

    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(platform.capture, nullptr);
    EXPECT_EQ(viewerState.rotationActive, 1);
    EXPECT_EQ(viewerState.spinContinues, 1);
    EXPECT_EQ(viewerState.dragActive, 0);
}

// Esc during a spin: the window goes, the idle slot is emptied so no frame
// follows, and the loop returns the quit message's code.
TEST_F(MessageLoopTest, EscapeEndsTheLoopWithoutAnotherFrame)
{
    CreateWindow();
    Run({AtOnce({Paint()}), AfterFrames(3, {Char(27)})});

    EXPECT_EQ(Frames().size(), 3u);
    EXPECT_EQ(loopResult, 0);
    EXPECT_EQ(lastMessage.message, (UINT)WM_QUIT);
    EXPECT_EQ(lastMessage.wParam, 0u);
}

// A failing GetMessageA ends the loop like the quit message.
TEST_F(MessageLoopTest, FailingGetMessageEndsTheLoop)
{
    CreateWindow();
    Stop();
    platform.failingGet = -1;
    EXPECT_EQ(Run({AtOnce({Paint()})}), -1);
    EXPECT_EQ(Frames().size(), 1u);
}

} // namespace
