// Windows and the message queue as Win32 has them: the order messages are
// retrieved in, the procedures entered synchronously and re-entrantly, and
// paint.
#include <gtest/gtest.h>

#include "platform/null/null_backend.h"
#include "tests/support/message_recorder.h"

namespace {

namespace np = null_backend;
namespace rec = message_recorder;

std::vector<UINT> Messages(const std::vector<MSG>& retrieved)
{
    std::vector<UINT> messages;
    for (const MSG& msg : retrieved) messages.push_back(msg.message);
    return messages;
}

std::vector<UINT> Received()
{
    std::vector<UINT> messages;
    for (const rec::Received& r : rec::Log()) messages.push_back(r.message);
    return messages;
}

class CoreWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        np::Reset();
        rec::Log().clear();
        rec::React(nullptr);
    }
    void TearDown() override
    {
        rec::React(nullptr);
        np::Reset();
    }
};

// Posted messages in the order they came, then the quit message, then paints,
// whenever each was queued.
TEST_F(CoreWindows, QueueGivesPostedMessagesThenQuitThenPaint)
{
    const HWND window = rec::MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(window, nullptr);
    rec::Drain(); // the first paint
    np::Script({np::AtOnce({np::Expose(window), np::Quit(3), np::Post(window, WM_SYSCOMMAND, 1),
                            np::Post(window, WM_QUERYNEWPALETTE)})});
    MSG peeked = {};
    ASSERT_TRUE(PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(peeked.message, (UINT)WM_SYSCOMMAND) << "a peek without PM_REMOVE leaves it";
    const std::vector<MSG> retrieved = rec::Drain();
    EXPECT_EQ(Messages(retrieved),
              (std::vector<UINT>{WM_SYSCOMMAND, WM_QUERYNEWPALETTE, WM_QUIT, WM_PAINT}));
    EXPECT_EQ(retrieved[2].wParam, 3u) << "the quit message carries the exit code";
    EXPECT_EQ(retrieved[2].hwnd, nullptr);
}

// GetMessageA waits (the platform sleeps) when nothing is there, returns 0
// for the quit message and -1 when the platform can tell nothing any more.
TEST_F(CoreWindows, GetMessageWaitsForTheNextEvent)
{
    const HWND window = rec::MakeWindow();
    np::Script(
        {np::WhenWaiting({np::Post(window, WM_QUERYNEWPALETTE)}), np::WhenWaiting({np::Quit(0)})});
    MSG msg = {};
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, (UINT)WM_QUERYNEWPALETTE);
    EXPECT_EQ(np::Waits(), 1);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    np::Fail(np::Step::Display);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1);
}

// Shown windows that nobody can see (all minimized): a peek waits for the
// next event rather than report an empty queue to an idle loop.
TEST_F(CoreWindows, PeekWaitsWhileEveryShownWindowIsOutOfSight)
{
    const HWND window = rec::MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    rec::Drain();
    MSG msg = {};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(np::Waits(), 0);
    np::SetOutOfSight(true);
    np::Script({np::WhenWaiting({np::Post(window, WM_QUERYNEWPALETTE)})});
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_QUERYNEWPALETTE);
    EXPECT_EQ(np::Waits(), 1);
}

// CreateWindowExA sends WM_CREATE before it returns, and fails when the
// procedure answers -1 (the window then gets WM_DESTROY). The first show
// sends the client size; a hidden window is never painted.
TEST_F(CoreWindows, CreationAndFirstShowSendTheirMessagesFromInsideTheCall)
{
    const HWND window = rec::MakeWindow(WS_OVERLAPPEDWINDOW, 120);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Received(), (std::vector<UINT>{WM_CREATE}));
    EXPECT_TRUE(rec::Drain().empty()) << "a hidden window needs no paint";

    rec::Log().clear();
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    ASSERT_EQ(rec::Log().size(), 1u);
    EXPECT_EQ(rec::Log()[0].message, (UINT)WM_SIZE);
    EXPECT_EQ(rec::Log()[0].lParam, MAKELPARAM(120, 120));
    EXPECT_TRUE(ShowWindow(window, SW_SHOW)) << "it was visible";
    EXPECT_EQ(rec::Log().size(), 1u) << "only the first show sends the size";

    rec::Log().clear();
    rec::React([](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        *result = -1;
        return message == WM_CREATE;
    });
    EXPECT_EQ(rec::MakeWindow(), nullptr);
    EXPECT_EQ(Received(), (std::vector<UINT>{WM_CREATE, WM_DESTROY}));

    np::Fail(np::Step::CreateWindow);
    rec::Log().clear();
    EXPECT_EQ(rec::MakeWindow(), nullptr);
    EXPECT_TRUE(rec::Log().empty()) << "a window the system refuses hears nothing";
}

// DestroyWindow sends WM_DESTROY from inside the call; called again from
// there, it is refused. The window's queued messages go with it.
TEST_F(CoreWindows, DestroyIsReentrantOnceAndTakesTheQueuedMessages)
{
    const HWND window = rec::MakeWindow();
    const HWND other = rec::MakeWindow();
    rec::Log().clear();
    static BOOL nestedResult = TRUE;
    rec::React([](HWND window, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_DESTROY) nestedResult = DestroyWindow(window);
        return false;
    });
    np::Script(
        {np::AtOnce({np::Post(window, WM_QUERYNEWPALETTE), np::Post(other, WM_QUERYNEWPALETTE)})});
    MSG msg = {};
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // the events are queued
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(Received(), (std::vector<UINT>{WM_DESTROY}));
    EXPECT_FALSE(DestroyWindow(window));
    const std::vector<MSG> left = rec::Drain();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].hwnd, other);
}

// SetWindowPos sends WM_SIZE from inside the call when the size changes, and
// a procedure that sets the size again there is not re-entered for ever.
TEST_F(CoreWindows, SetWindowPosSendsTheNewSizeFromInsideTheCall)
{
    const HWND window = rec::MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100);
    rec::Drain();
    rec::Log().clear();
    rec::React([](HWND window, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_SIZE) return false;
        // Keeps the window at 100 x 100, as the viewer keeps its size.
        SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOMOVE);
        *result = 0;
        return true;
    });
    EXPECT_TRUE(SetWindowPos(window, nullptr, 0, 0, 200, 150, SWP_NOMOVE));
    ASSERT_EQ(Received(), (std::vector<UINT>{WM_SIZE, WM_SIZE}));
    EXPECT_EQ(rec::Log()[0].lParam, MAKELPARAM(200, 150));
    EXPECT_EQ(rec::Log()[1].lParam, MAKELPARAM(100, 100));
    EXPECT_EQ(window->width, 100);
}

// A shown window is painted once it needs it and the queue is empty:
// BeginPaint (here default processing's) makes it valid; UpdateWindow paints
// from inside the call, and only a window that needs it.
TEST_F(CoreWindows, PaintComesOnceForEachInvalidation)
{
    const HWND window = rec::MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(Messages(rec::Drain()), (std::vector<UINT>{WM_PAINT}));
    EXPECT_TRUE(rec::Drain().empty());

    np::Script({np::AtOnce({np::Expose(window), np::Expose(window)})});
    EXPECT_EQ(Messages(rec::Drain()), (std::vector<UINT>{WM_PAINT}));

    rec::Log().clear();
    np::Script({np::AtOnce({np::Expose(window)})});
    MSG msg = {};
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(Received(), (std::vector<UINT>{WM_PAINT}));
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(Received(), (std::vector<UINT>{WM_PAINT})) << "valid now: nothing to paint";
    EXPECT_TRUE(rec::Drain().empty());
}

} // namespace
