// WinMain's own failures, one at a time, on the Win32 core over the null
// backend: the class (its name taken already), the window (the window system
// refuses it), the message queue (the display goes). Each shows an "Error"
// box (a windowed program may have no console) as well as a line on standard
// error, and makes the exit code 1. The whole program runs: the window's
// WM_CREATE makes its context (GL calls go to the recording stand-in), and
// with no event scripted the session ends with the quit message.
#include <gtest/gtest.h>

#include <string>

#include "platform/null/null_backend.h"
#include "platform/platform.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/platform_call_log.h"
#include "tests/support/viewer_state_fixture.h"

namespace {

namespace np = null_backend;
namespace calls = platform_call_log;

const char startupCaption[] = "soft by Quillfen - quillfen@example.org ";

void ClickTheWindow()
{
    const HWND window = np::ShownWindows().at(0);
    np::PointerButton(window, WM_LBUTTONDOWN, MK_LBUTTON, {10, 10})();
    np::PointerButton(window, WM_LBUTTONUP, 0, {10, 10})();
}

class WinMainTest : public ViewerStateFixture<> {
protected:
    void SetUp() override
    {
        ViewerStateFixture::SetUp();
        np::Reset();
        calls::Clear();
        ResetRecordedGlState();
        SetGlCallRecording(false);
    }

    void TearDown() override
    {
        np::Reset();
        calls::Clear();
        SetGlCallRecording(true);
        ViewerStateFixture::TearDown();
    }

    // Runs the program, which a click stops after its first frame: it then
    // waits for input, and the session ends.
    int Run()
    {
        np::Script({np::AfterSwaps(1, {ClickTheWindow})});
        char commandLine[] = "";
        ::testing::internal::CaptureStderr();
        const int code = WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
        standardError = ::testing::internal::GetCapturedStderr();
        return code;
    }

    std::string standardError;
};

TEST_F(WinMainTest, WithoutFailuresOnlyTheStartupBoxAndExitCode0)
{
    EXPECT_EQ(Run(), 0);
    const auto& boxes = np::Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, startupCaption);
    EXPECT_EQ(standardError, "");
    // The window was made, with its context, shown, and drawn; the session's
    // end closes nothing, so it is still there.
    ASSERT_EQ(np::ShownWindows().size(), 1u);
    EXPECT_NE(np::CurrentContext(), nullptr);
    EXPECT_EQ(calls::CallCount("ShowWindow"), 1);
    EXPECT_GE(np::Swaps(), 1);
}

// The window is 4/5 of the screen's height, square, on any screen the
// program starts on.
TEST_F(WinMainTest, WindowIsASquareOfFourFifthsOfTheScreensHeight)
{
    np::SetScreen(1280, 1024);
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(np::ShownWindows().size(), 1u);
    const HWND window = np::ShownWindows()[0];
    EXPECT_EQ(window->width, 819);
    EXPECT_EQ(window->height, 819);
}

struct FailureCase {
    const char* text;
    bool startupBoxFirst; // the class comes before the start-up box
    void (*arrange)();
};

// Another class of the program's name, registered before WinMain runs.
void TakeTheClassName()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "OpenGL";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
}

TEST_F(WinMainTest, EachFailureShowsAnErrorBoxWritesALineAndExitsWith1)
{
    const FailureCase cases[] = {
        {"RegisterClassA failed", false, TakeTheClassName},
        {"CreateWindowExA failed", true, [] { np::Fail(np::Step::CreateWindow); }},
        {"GetMessageA failed", true, [] { np::Fail(np::Step::Display); }},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        c.arrange();
        EXPECT_EQ(Run(), 1);
        const auto& boxes = np::Boxes();
        EXPECT_EQ(standardError, std::string("shell-viewer: ") + c.text + "\n");
        ASSERT_EQ(boxes.size(), c.startupBoxFirst ? 2u : 1u);
        if (c.startupBoxFirst) {
            EXPECT_EQ(boxes[0].caption, startupCaption);
        }
        const np::Box& error = boxes.back();
        EXPECT_EQ(error.owner, nullptr);
        EXPECT_EQ(error.caption, "Error");
        EXPECT_EQ(error.text, c.text);
        EXPECT_EQ(error.type, (UINT)(MB_OK | MB_ICONERROR));
    }
}

} // namespace
