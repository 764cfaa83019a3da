// WinMain's own failures, over the null platform failing one step at a time:
// the class, the window, the message queue. Each shows an "Error" box (a
// windowed program may have no console) as well as a line on standard error,
// and makes the exit code 1. The whole program runs: the window's WM_CREATE
// makes its context (GL calls go to the recording stand-in), and with no
// message scripted the queue reports the quit message at once.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/null_platform.h"
#include "tests/support/viewer_state_fixture.h"

namespace {

namespace np = null_platform;

const char startupCaption[] = "soft by Quillfen - quillfen@example.org ";

class WinMainTest : public ViewerStateFixture<> {
protected:
    void SetUp() override
    {
        ViewerStateFixture::SetUp();
        np::Reset();
        ResetRecordedGlState();
        SetGlCallRecording(false);
    }

    void TearDown() override
    {
        np::Reset();
        SetGlCallRecording(true);
        ViewerStateFixture::TearDown();
    }

    int Run()
    {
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
    // The window was made, with its context, and shown.
    ASSERT_EQ(np::Windows().size(), 1u);
    EXPECT_NE(np::CurrentContext(), nullptr);
    EXPECT_EQ(np::CallCount("ShowWindow"), 1);
}

struct FailureCase {
    np::Step step;
    const char* text;
    bool startupBoxFirst; // the class comes before the start-up box
};

TEST_F(WinMainTest, EachFailureShowsAnErrorBoxWritesALineAndExitsWith1)
{
    const FailureCase cases[] = {
        {np::Step::RegisterClass, "RegisterClassA failed", false},
        {np::Step::CreateWindow, "CreateWindowExA failed", true},
        {np::Step::GetMessage, "GetMessageA failed", true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        np::Fail(c.step);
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
