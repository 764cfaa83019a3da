// WinMain's own failures, against platform stand-ins that fail one step at a
// time: the class, the window, the message queue. Each shows an "Error" box
// (a windowed program may have no console) as well as a line on standard
// error, and makes the exit code 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window_proc.h"
#include "app/message_loop.h"
#include "platform/platform.h"
#include "tests/support/viewer_state_fixture.h"

namespace {

char windowObject;
HWND const fakeWindow = reinterpret_cast<HWND>(&windowObject);

enum class Failing { Nothing, Class, Window, Queue };

struct Box {
    bool owned;
    std::string text;
    std::string caption;
    UINT type;
};

Failing failing = Failing::Nothing;
std::vector<Box> boxes;

} // namespace

// --- Stand-ins for the platform and the rest of the program -----------------

WORD WINAPI RegisterClassA(const WNDCLASSA*)
{
    return failing == Failing::Class ? 0 : 0xC001;
}

HICON WINAPI LoadIconA(HINSTANCE, LPCSTR)
{
    return nullptr;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR)
{
    return nullptr;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    boxes.push_back({owner != nullptr, text, caption, type});
    return IDOK;
}

int WINAPI GetSystemMetrics(int)
{
    return 1080;
}

HWND WINAPI CreateWindowExA(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU,
                            HINSTANCE, LPVOID)
{
    return failing == Failing::Window ? nullptr : fakeWindow;
}

BOOL WINAPI ShowWindow(HWND, int)
{
    return FALSE;
}

BOOL WINAPI UpdateWindow(HWND)
{
    return TRUE;
}

LRESULT CALLBACK MainWindowProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

BOOL RunMessageLoop(MSG* msg)
{
    if (failing == Failing::Queue) {
        return -1;
    }
    msg->message = WM_QUIT;
    msg->wParam = 0;
    return 0;
}

// --- Tests -------------------------------------------------------------------

namespace {

const char startupCaption[] = "soft by Quillfen - quillfen@example.org ";

class WinMainTest : public ViewerStateFixture<> {
protected:
    void SetUp() override
    {
        ViewerStateFixture::SetUp();
        failing = Failing::Nothing;
        boxes.clear();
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
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, startupCaption);
    EXPECT_EQ(standardError, "");
}

struct FailureCase {
    Failing step;
    const char* text;
    bool startupBoxFirst; // the class comes before the start-up box
};

TEST_F(WinMainTest, EachFailureShowsAnErrorBoxWritesALineAndExitsWith1)
{
    const FailureCase cases[] = {
        {Failing::Class, "RegisterClassA failed", false},
        {Failing::Window, "CreateWindowExA failed", true},
        {Failing::Queue, "GetMessageA failed", true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        failing = c.step;
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(standardError, std::string("shell-viewer: ") + c.text + "\n");
        ASSERT_EQ(boxes.size(), c.startupBoxFirst ? 2u : 1u);
        if (c.startupBoxFirst) {
            EXPECT_EQ(boxes[0].caption, startupCaption);
        }
        const Box& error = boxes.back();
        EXPECT_FALSE(error.owned);
        EXPECT_EQ(error.caption, "Error");
        EXPECT_EQ(error.text, c.text);
        EXPECT_EQ(error.type, (UINT)(MB_OK | MB_ICONERROR));
    }
}

} // namespace
