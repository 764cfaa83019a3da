// CreateViewerContext against stand-ins for the platform that fail one step
// at a time: each failure shows one "Error" box, owned by the window, with
// its own text, and ends the process with exit status 1 before the scene is
// set up. GL calls go to the recording stand-in.
#include "platform/platform.h"
#include "render/viewer_context.h"
#include "state/viewer_state.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/viewer_state_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Fake handles: only their identity matters.
char windowObject, deviceObject, contextObject;
HWND const fakeWindow = reinterpret_cast<HWND>(&windowObject);
HDC const fakeDevice = reinterpret_cast<HDC>(&deviceObject);
HGLRC const fakeContext = reinterpret_cast<HGLRC>(&contextObject);

enum class Failing { Nothing, Choose, Set, Create, MakeCurrent };

Failing failing = Failing::Nothing;
int boxes = 0;
HGLRC current = nullptr;

} // namespace

// --- Stand-ins for the platform ----------------------------------------------

HDC WINAPI GetDC(HWND window)
{
    return window == fakeWindow ? fakeDevice : nullptr;
}

HWND WINAPI WindowFromDC(HDC dc)
{
    return dc == fakeDevice ? fakeWindow : nullptr;
}

int WINAPI ChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR*)
{
    return failing == Failing::Choose ? 0 : 1;
}

BOOL WINAPI SetPixelFormat(HDC, int format, const PIXELFORMATDESCRIPTOR*)
{
    return failing == Failing::Set || format != 1 ? FALSE : TRUE;
}

int WINAPI GetPixelFormat(HDC)
{
    return failing == Failing::Choose || failing == Failing::Set ? 0 : 1;
}

// A true-colour format: no palette.
int WINAPI DescribePixelFormat(HDC, int, UINT, PIXELFORMATDESCRIPTOR* pfd)
{
    *pfd = PIXELFORMATDESCRIPTOR{};
    pfd->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd->cColorBits = 24;
    return 1;
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE*)
{
    ADD_FAILURE() << "a true-colour format needs no palette";
    return nullptr;
}

HPALETTE WINAPI SelectPalette(HDC, HPALETTE, BOOL)
{
    return nullptr;
}

UINT WINAPI RealizePalette(HDC)
{
    return 0;
}

HGLRC WINAPI wglCreateContext(HDC dc)
{
    return failing == Failing::Create || dc != fakeDevice ? nullptr : fakeContext;
}

BOOL WINAPI wglMakeCurrent(HDC, HGLRC context)
{
    if (failing == Failing::MakeCurrent) {
        return FALSE;
    }
    current = context;
    return TRUE;
}

// The frame shares its file with CompileMeshList, which making the context
// calls, so the link asks for the swap; making a context draws no frame.
BOOL WINAPI SwapBuffers(HDC)
{
    ADD_FAILURE() << "a frame was swapped while the context was made";
    return FALSE;
}

// Says on standard error what it shows, for the death tests to match.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    ++boxes;
    std::fprintf(stderr, "box owner=%s caption=%s type=%#x text=[%s]\n",
                 owner == fakeWindow ? "window" : "other", caption, type, text);
    return IDOK;
}

// --- Tests -------------------------------------------------------------------

namespace {

class ViewerContextTest : public ViewerStateFixture<> {
protected:
    void SetUp() override
    {
        ViewerStateFixture::SetUp();
        failing = Failing::Nothing;
        boxes = 0;
        current = nullptr;
        ClearRecordedGlCalls();
        ResetRecordedGlState();
    }
};

TEST_F(ViewerContextTest, MakesTheContextCurrentAndSetsTheSceneUpWithoutABox)
{
    CreateViewerContext(fakeWindow);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(viewerState.deviceContext, fakeDevice);
    EXPECT_EQ(viewerState.renderContext, fakeContext);
    EXPECT_EQ(current, fakeContext);
    EXPECT_FALSE(RecordedGlCalls().empty()) << "the scene was not set up";
}

struct FailureCase {
    Failing step;
    const char* text; // as the box shows it
};

// Each failing step, with the one box it shows; the scene set-up would
// record GL calls, which the box line must be the last output before.
TEST_F(ViewerContextTest, EachFailingStepShowsItsErrorBoxAndExitsWith1)
{
    const FailureCase cases[] = {
        {Failing::Choose, "ChoosePixelFormat failed\n"},
        {Failing::Set, "SetPixelFormat failed"},
        {Failing::Create, "wglCreateContext failed"},
        {Failing::MakeCurrent, "wglMakeCurrent failed"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.text);
        failing = c.step;
        std::string text = c.text;
        if (!text.empty() && text.back() == '\n') {
            text.back() = '.'; // the regular expression's dot takes the line feed
        }
        const std::string expected =
            "^box owner=window caption=Error type=0x10 text=\\[" + text + "\\]\n$";
        EXPECT_EXIT(
            {
                CreateViewerContext(fakeWindow);
                std::fprintf(stderr, "went on with %zu GL calls\n", RecordedGlCalls().size());
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), expected);
    }
}

} // namespace
