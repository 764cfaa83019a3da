// The message loop, the window procedure's mouse handling, the trackball and
// the redraw protocol together: the program's own code from WM_CREATE on, on
// the Win32 core over the null backend's scripted events, with GL calls going
// to the recording stand-in. A frame is taken as what the record holds when
// it swaps.
//
// Events arrive in batches: at once, after a number of frames, or when the
// loop has nothing left to do and waits. Pointer events go through the
// core's capture, keys through its typing (the loop's TranslateMessage makes
// the WM_CHAR). When the script runs out while the loop waits, GetMessageA
// reports the quit message.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/main_window_proc.h"
#include "app/message_loop.h"
#include "platform/null/null_backend.h"
#include "platform/platform.h"
#include "state/viewer_state.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/platform_call_log.h"
#include "tests/support/viewer_state_fixture.h"
#include "trackball/trackball.h"

namespace {

namespace np = null_backend;
namespace calls = platform_call_log;

// What a frame applied and showed.
struct Frame {
    int rotationActive;
    float rotationAngle;
    Vec3 rotationAxis;
    int fogEnabled;
};

constexpr size_t frameLimit = 1000; // a loop that never waits again

// The window the scripted messages go to.
HWND target = nullptr;

np::Event Message(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return np::Post(target, message, wParam, lParam);
}

np::Event Down(int x, int y)
{
    return np::PointerButton(target, WM_LBUTTONDOWN, MK_LBUTTON, {x, y});
}
np::Event MoveTo(int x, int y)
{
    return np::PointerMove(target, {x, y}, MK_LBUTTON);
}
np::Event Up(int x, int y)
{
    return np::PointerButton(target, WM_LBUTTONUP, 0, {x, y});
}
// A paint the window system asks for. The test's window is never shown, so
// that no paint comes but the scripted ones.
np::Event Paint()
{
    return np::Post(target, WM_PAINT);
}
// The key that types `c` on a US layout: a letter, or Esc.
np::Event Char(char c)
{
    win32_core::KeyStroke key;
    if (c == 27) {
        key.virtualKey = VK_ESCAPE;
    } else {
        key.virtualKey = (WPARAM)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        key.character = (unsigned char)c;
    }
    return np::KeyPress(target, key);
}
np::Event Quit()
{
    return np::Quit(0);
}

using np::AtOnce;
using np::WhenWaiting;
np::Arrival AfterFrames(int n, std::vector<np::Event> events)
{
    return np::AfterSwaps(n, std::move(events));
}

// The viewer's window procedure, but for WM_CREATE: a window whose rendering
// context was never made.
LRESULT CALLBACK WithoutContextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_CREATE ? 0 : MainWindowProc(window, message, wParam, lParam);
}

class MessageLoopTest : public ViewerStateFixture<> {
protected:
    void SetUp() override
    {
        ViewerStateFixture::SetUp();
        np::Reset();
        ResetRecordedGlState();
        SetGlCallRecording(false); // the frames' GL calls are another test's
        target = nullptr;
        frames.clear();
        captureTakenDuringDrag = 0;
        np::OnSwap([this](HDC) {
            frames.push_back({viewerState.rotationActive, viewerState.rotationAngle,
                              viewerState.rotationAxis, viewerState.fogEnabled});
            if (frames.size() == frameLimit) {
                // Pull the plug: a loop that never peeks would not see a quit message.
                ADD_FAILURE() << "frames went on without end";
                np::DropScript();
                PostQuitMessage(0);
                viewerState.idleHandler = nullptr;
            }
        });
        calls::Clear();
        np::OnHoldPointer([this](HWND, bool hold) {
            // Taken before the trackball hears of the press.
            if (hold) captureTakenDuringDrag += viewerState.dragActive;
        });
        np::OnBox([](const np::Box& box) {
            ADD_FAILURE() << "unexpected box: " << box.text;
            return IDOK;
        });
    }

    void TearDown() override
    {
        np::Reset();
        calls::Clear();
        SetGlCallRecording(true);
        ViewerStateFixture::TearDown();
    }

    // The window as the program makes it: WM_CREATE makes the rendering
    // context. With `withContext` false, WM_CREATE does nothing.
    void CreateWindow(bool withContext = true)
    {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = withContext ? MainWindowProc : WithoutContextProc;
        windowClass.lpszClassName = "MessageLoopTest";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        target = CreateWindowExA(0, "MessageLoopTest", "", WS_OVERLAPPEDWINDOW, 0, 0, windowSide,
                                 windowSide, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(viewerState.renderContext != nullptr, withContext);
    }

    void Stop()
    {
        viewerState.rotationActive = 0;
        viewerState.spinContinues = 0;
        viewerState.rotationAngle = 0.0f;
    }

    BOOL Run(std::vector<np::Arrival> script)
    {
        np::Script(std::move(script));
        MSG msg = {};
        loopResult = RunMessageLoop(&msg);
        lastMessage = msg;
        EXPECT_TRUE(np::ScriptDone()) << "the loop ended before the script did";
        // The loop reads the whole queue, and a peek before a frame must
        // leave the message.
        for (const calls::Call& call : calls::Calls()) {
            if (call.name == "PeekMessageA") {
                EXPECT_EQ(call.args, (std::vector<std::intptr_t>{0, 0, 0, PM_NOREMOVE}));
            } else if (call.name == "GetMessageA") {
                EXPECT_EQ(call.args, (std::vector<std::intptr_t>{0, 0, 0}));
            }
        }
        return loopResult;
    }

    const std::vector<Frame>& Frames() const { return frames; }

    BOOL loopResult = 0;
    MSG lastMessage = {};
    std::vector<Frame> frames;
    int captureTakenDuringDrag = 0;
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
    EXPECT_GE(calls::CallCount("PeekMessageA"), 26);
    EXPECT_EQ(calls::CallCount("GetMessageA"), 2); // the paint, then the quit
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

    EXPECT_EQ(np::PointerHeldBy(), target) << "the window holds the mouse while the button is down";
    ASSERT_EQ(Frames().size(), 2u);
    ExpectOnePixelRight(Frames()[0]);
    ExpectOnePixelRight(Frames()[1]);
}

// On a format that needs a palette (8 bits, 3-3-2), WM_CREATE makes the ramp
// and selects and realizes it in the window's device context. The palette
// messages realize it again and ask for a frame, except a change the window
// itself caused.
TEST_F(MessageLoopTest, PaletteFormatGetsTheRampWhichThePaletteMessagesRealizeAgain)
{
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_NEED_PALETTE;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 8;
    format.cRedBits = 3;
    format.cRedShift = 0;
    format.cGreenBits = 3;
    format.cGreenShift = 3;
    format.cBlueBits = 2;
    format.cBlueShift = 6;
    format.cDepthBits = 16;
    np::DescribeFormat(format);
    CreateWindow();

    const HPALETTE palette = viewerState.colorPalette;
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(win32_core::PaletteEntries(palette), nullptr);
    const std::vector<PALETTEENTRY>& entries = *win32_core::PaletteEntries(palette);
    ASSERT_EQ(entries.size(), 256u);
    struct Entry {
        int index;
        BYTE red, green, blue;
    };
    for (const Entry& e : {Entry{0x00, 0, 0, 0}, Entry{0x07, 255, 0, 0}, Entry{0x38, 0, 255, 0},
                           Entry{0xC0, 0, 0, 255}, Entry{0xFF, 255, 255, 255}}) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(entries[e.index].peRed, e.red);
        EXPECT_EQ(entries[e.index].peGreen, e.green);
        EXPECT_EQ(entries[e.index].peBlue, e.blue);
    }
    const HDC dc = GetDC(target);
    std::vector<std::vector<std::intptr_t>> paletteCalls;
    for (const calls::Call& call : calls::Calls()) {
        if (call.name == "SelectPalette" || call.name == "RealizePalette") {
            paletteCalls.push_back(call.args);
        }
    }
    EXPECT_EQ(paletteCalls,
              (std::vector<std::vector<std::intptr_t>>{
                  {(std::intptr_t)dc, (std::intptr_t)palette, FALSE}, {(std::intptr_t)dc}}));

    Stop();
    const int realizedAtCreate = calls::CallCount("RealizePalette");
    const WPARAM otherWindow = 0x5eed;
    Run({AtOnce({Message(WM_QUERYNEWPALETTE)}),
         WhenWaiting({Message(WM_PALETTECHANGED, (WPARAM)target)}),
         WhenWaiting({Message(WM_PALETTECHANGED, otherWindow)})});
    EXPECT_EQ(Frames().size(), 2u);
    EXPECT_EQ(calls::CallCount("RealizePalette") - realizedAtCreate, 2);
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

    EXPECT_EQ(captureTakenDuringDrag, 0) << "capture comes before the trackball";
    EXPECT_EQ(np::PointerHeldBy(), nullptr) << "the release gives the capture back";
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
    CreateWindow(false);
    Run({AtOnce({Down(0, 0), MoveTo(5, 5), Up(0, 0)}), WhenWaiting({Paint()})});

    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(np::PointerHeldBy(), nullptr);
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
    np::Fail(np::Step::Display);
    EXPECT_EQ(Run({AtOnce({Paint()})}), -1);
    EXPECT_EQ(Frames().size(), 1u);
}

} // namespace
