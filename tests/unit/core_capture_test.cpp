// The mouse capture, as Windows keeps it: while a window holds it, the
// pointer's moves and buttons go to that window wherever the pointer is, in
// its client pixels (negative ones in lParam's signed halves); a position it
// has heard of is not posted twice, and a button takes the position of the
// last move it heard of.
#include <gtest/gtest.h>

#include "platform/null/null_backend.h"
#include "tests/support/message_recorder.h"

namespace {

namespace np = null_backend;
namespace rec = message_recorder;

class CoreCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        np::Reset();
        holder = rec::MakeWindow();
        other = rec::MakeWindow();
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(other, nullptr);
        rec::Log().clear();
    }
    void TearDown() override { np::Reset(); }

    // The pointer messages delivered, as (window, message, x, y).
    struct Pointer {
        HWND window;
        UINT message;
        int x, y;
        bool operator==(const Pointer&) const = default;
    };
    std::vector<Pointer> Delivered()
    {
        rec::Drain();
        std::vector<Pointer> pointer;
        for (const rec::Received& r : rec::Log()) {
            pointer.push_back(
                {r.window, r.message, (short)LOWORD(r.lParam), (short)HIWORD(r.lParam)});
        }
        rec::Log().clear();
        return pointer;
    }

    HWND holder = nullptr;
    HWND other = nullptr;
};

TEST_F(CoreCapture, CapturedPointerGoesToTheHolderWhereverItIs)
{
    EXPECT_EQ(SetCapture(holder), nullptr);
    EXPECT_EQ(np::PointerHeldBy(), holder) << "the platform is asked to keep the pointer coming";
    np::Script({np::AtOnce({np::PointerMove(other, {5, 6}, MK_LBUTTON),
                            np::PointerMove(nullptr, {-100, -30000}, MK_LBUTTON),
                            np::PointerButton(nullptr, WM_LBUTTONUP, 0, {-100, -30000})})});
    EXPECT_EQ(Delivered(), (std::vector<Pointer>{{holder, WM_MOUSEMOVE, 5, 6},
                                                 {holder, WM_MOUSEMOVE, -100, -30000},
                                                 {holder, WM_LBUTTONUP, -100, -30000}}));
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(np::PointerHeldBy(), nullptr);
    np::Script(
        {np::AtOnce({np::PointerMove(other, {7, 8}, 0), np::PointerMove(nullptr, {9, 9}, 0)})});
    EXPECT_EQ(Delivered(), (std::vector<Pointer>{{other, WM_MOUSEMOVE, 7, 8}}))
        << "without the capture, a pointer over no window of ours goes nowhere";
}

// A backend that follows the pointer between its events reports a position
// twice; the holder hears of it once. Without the capture every move counts.
TEST_F(CoreCapture, HolderHearsOfEachPositionOnce)
{
    np::Script(
        {np::AtOnce({np::PointerMove(holder, {10, 10}, 0), np::PointerMove(holder, {10, 10}, 0)})});
    EXPECT_EQ(Delivered().size(), 2u);

    np::Script({np::AtOnce({np::PointerButton(holder, WM_LBUTTONDOWN, MK_LBUTTON, {20, 20})})});
    rec::Drain();
    SetCapture(holder); // as a press's handler takes it
    np::Script({np::AtOnce({np::PointerMove(holder, {20, 20}, MK_LBUTTON),
                            np::PointerMove(holder, {21, 20}, MK_LBUTTON),
                            np::PointerMove(holder, {21, 20}, MK_LBUTTON),
                            np::PointerMove(holder, {20, 20}, MK_LBUTTON)})});
    EXPECT_EQ(Delivered(), (std::vector<Pointer>{{holder, WM_LBUTTONDOWN, 20, 20},
                                                 {holder, WM_MOUSEMOVE, 21, 20},
                                                 {holder, WM_MOUSEMOVE, 20, 20}}));
}

// A platform that dropped moves gives the release an older position: the
// holder's release is where its last move was.
TEST_F(CoreCapture, ReleaseIsWhereTheHoldersLastMoveWas)
{
    SetCapture(holder);
    np::Script({np::AtOnce({np::PointerMove(holder, {30, 40}, MK_LBUTTON),
                            np::PointerButton(holder, WM_LBUTTONUP, 0, {12, 12})})});
    EXPECT_EQ(Delivered(), (std::vector<Pointer>{{holder, WM_MOUSEMOVE, 30, 40},
                                                 {holder, WM_LBUTTONUP, 30, 40}}));
    ReleaseCapture();
    np::Script({np::AtOnce({np::PointerButton(holder, WM_LBUTTONDOWN, MK_LBUTTON, {12, 12})})});
    EXPECT_EQ(Delivered(), (std::vector<Pointer>{{holder, WM_LBUTTONDOWN, 12, 12}}));
}

// SetCapture answers the previous holder; a window that goes gives the
// capture up, and the platform lets the pointer go.
TEST_F(CoreCapture, DestroyedHolderGivesTheCaptureUp)
{
    SetCapture(holder);
    EXPECT_EQ(SetCapture(other), holder);
    EXPECT_EQ(np::PointerHeldBy(), other);
    DestroyWindow(other);
    EXPECT_EQ(np::PointerHeldBy(), nullptr);
    EXPECT_EQ(win32_core::CaptureWindow(), nullptr);
    rec::Log().clear();
    np::Script({np::AtOnce({np::PointerMove(holder, {1, 2}, 0)})});
    EXPECT_EQ(Delivered(), (std::vector<Pointer>{{holder, WM_MOUSEMOVE, 1, 2}}));
}

} // namespace
