// CreateViewerContext over the null backend, failing one step at a time:
// each failure shows one "Error" box, owned by the window, with its own text,
// and ends the process with exit status 1 before the scene is set up. GL calls
// go to the recording stand-in.
#include "platform/null/null_backend.h"
#include "platform/platform.h"
#include "render/viewer_context.h"
#include "state/viewer_state.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/platform_call_log.h"
#include "tests/support/viewer_state_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

namespace np = null_backend;
namespace calls = platform_call_log;

class ViewerContextTest : public ViewerStateFixture<> {
protected:
    void SetUp() override
    {
        ViewerStateFixture::SetUp();
        np::Reset();
        calls::Clear();
        ClearRecordedGlCalls();
        ResetRecordedGlState();
        // A window whose WM_CREATE does nothing: the test makes the context.
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "ViewerContextTest";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        window = CreateWindowExA(0, "ViewerContextTest", "", WS_OVERLAPPEDWINDOW, 0, 0, windowSide,
                                 windowSide, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // Says on standard error what it shows, for the death tests to match.
        np::OnBox([this](const np::Box& box) {
            std::fprintf(stderr, "box owner=%s caption=%s type=%#x text=[%s]\n",
                         box.owner == window ? "window" : "other", box.caption.c_str(), box.type,
                         box.text.c_str());
            return IDOK;
        });
    }

    void TearDown() override
    {
        np::Reset();
        ViewerStateFixture::TearDown();
    }

    HWND window = nullptr;
};

TEST_F(ViewerContextTest, MakesTheContextCurrentAndSetsTheSceneUpWithoutABox)
{
    CreateViewerContext(window);
    EXPECT_TRUE(np::Boxes().empty());
    EXPECT_EQ(viewerState.deviceContext, GetDC(window));
    EXPECT_NE(viewerState.renderContext, nullptr);
    EXPECT_EQ(np::CurrentContext(), viewerState.renderContext);
    EXPECT_EQ(calls::CallCount("CreatePalette"), 0) << "a true-colour format needs no palette";
    EXPECT_EQ(np::Swaps(), 0) << "making the context draws no frame";
    EXPECT_FALSE(RecordedGlCalls().empty()) << "the scene was not set up";
}

struct FailureCase {
    np::Step step;
    const char* text; // as the box shows it
};

// Each failing step, with the one box it shows; the scene set-up would
// record GL calls, which the box line must be the last output before.
TEST_F(ViewerContextTest, EachFailingStepShowsItsErrorBoxAndExitsWith1)
{
    const FailureCase cases[] = {
        {np::Step::ChoosePixelFormat, "ChoosePixelFormat failed\n"},
        {np::Step::SetPixelFormat, "SetPixelFormat failed"},
        {np::Step::CreateContext, "wglCreateContext failed"},
        {np::Step::MakeCurrent, "wglMakeCurrent failed"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.text);
        np::Fail(c.step);
        std::string text = c.text;
        if (!text.empty() && text.back() == '\n') {
            text.back() = '.'; // the regular expression's dot takes the line feed
        }
        const std::string expected =
            "^box owner=window caption=Error type=0x10 text=\\[" + text + "\\]\n$";
        EXPECT_EXIT(
            {
                CreateViewerContext(window);
                std::fprintf(stderr, "went on with %zu GL calls\n", RecordedGlCalls().size());
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), expected);
    }
}

} // namespace
