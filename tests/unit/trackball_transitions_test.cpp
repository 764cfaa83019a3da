// The trackball's states (spinning, dragging, stopped) and what each press,
// move and release does to them, with the frames they need: a step that needs
// one says so by its result, and the window procedure then asks for it.

#include "trackball/trackball.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "state/viewer_state.h"
#include "tests/support/test_names.h"
#include "tests/support/viewer_state_fixture.h"

namespace {

// Spinning takes the record as the fixture hands it over. Stopped has the test clear both rotation
// flags and the angle before the first step.
enum class Start { Spinning, Stopped };
// The order matters: Describe uses the enumerator's value as an index into its array of words.
enum class Kind { Press, Move, Release };
// What a step may do: nothing at all, change the record without asking for a
// frame, or ask for one.
enum class Effect { Nothing, Quiet, Redraw };

// One mouse event together with what it alone may do. The effect is checked right after the event,
// so a wrong step in the middle of a sequence shows even if the final state comes out right.
struct Step {
    Kind kind;
    int button; // ignored for moves
    // Window pixels with y growing downwards. They may lie outside the window, as a captured
    // pointer's do: one row moves to x = -5000.
    int x, y;
    Effect effect;
};

// The button comes last and defaults to 1, the one that drags, so only rows about other buttons
// need to name it.
Step Press(int x, int y, Effect e, int button = 1)
{
    return {Kind::Press, button, x, y, e};
}
// The 0 is a filler that DragTo never receives; it shows only in the trace text, as "move button
// 0".
Step Move(int x, int y, Effect e)
{
    return {Kind::Move, 0, x, y, e};
}
Step Release(int x, int y, Effect e, int button = 1)
{
    return {Kind::Release, button, x, y, e};
}

// The state expected after the last step: flags exactly, angle and axis within a tolerance. The
// drag's start pixel and last sphere point are not part of it; they count only in the before and
// after snapshots of a step.
struct Outcome {
    int dragActive, rotationActive, spinContinues;
    double angle;
    double ax, ay, az;
};

struct TransitionCase {
    const char* what;
    Start start;
    std::vector<Step> steps;
    Outcome outcome;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TransitionCase.
void PrintTo(const TransitionCase& c, std::ostream* os)
{
    *os << c.what;
}

// The trackball's part of the record, compared field by field.
struct TrackballFields {
    float rotationAngle;
    Vec3 rotationAxis;
    int rotationActive, spinContinues, dragActive, dragStartX, dragStartY;
    Vec3 lastSpherePoint;
};

// The values are matched to the fields by position. Several neighbours are plain ints, so a
// changed order in either place would still compile and mix them up.
TrackballFields Snapshot()
{
    return {viewerState.rotationAngle, viewerState.rotationAxis,   viewerState.rotationActive,
            viewerState.spinContinues, viewerState.dragActive,     viewerState.dragStartX,
            viewerState.dragStartY,    viewerState.lastSpherePoint};
}

bool Same(const TrackballFields& a, const TrackballFields& b)
{
    // A comparison of bytes, stricter than == on floats: 0.0f and -0.0f count as a change. It also
    // reads padding, so a new field that leaves a gap in the struct could make equal records
    // differ.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Describe(const Step& s)
{
    const char* names[] = {"press", "move", "release"};
    return std::string(names[(int)s.kind]) + " button " + std::to_string(s.button) + " at (" +
           std::to_string(s.x) + ", " + std::to_string(s.y) + ")";
}

using TrackballTransitionTest = ViewerStateFixture<::testing::TestWithParam<TransitionCase>>;

TEST_P(TrackballTransitionTest, EndsInTheExpectedState)
{
    const TransitionCase& c = GetParam();
    // The axis is not touched, so a stopped case begins with the start-up axis (0, 0.2, 0), which
    // stoppedStartAxis expects to find again.
    if (c.start == Start::Stopped) {
        // As a click leaves it: no rotation, the last axis kept.
        viewerState.rotationActive = 0;
        viewerState.spinContinues = 0;
        viewerState.rotationAngle = 0.0f;
    }

    for (const Step& step : c.steps) {
        // The trace lasts until the end of this iteration, so each failure inside the loop names
        // its step. The outcome checks after the loop carry no step.
        SCOPED_TRACE(Describe(step));
        // Cleared before each step, so that a handler found afterwards can only have been set by
        // that step.
        viewerState.idleHandler = nullptr;
        const TrackballFields before = Snapshot();
        // Stays 0 for a press, which yields no result here. A table row that gave a press the
        // effect Redraw would therefore fail.
        int needsFrame = 0;
        switch (step.kind) {
        case Kind::Press:
            BeginDrag(step.button, step.x, step.y);
            break;
        case Kind::Move:
            needsFrame = DragTo(step.x, step.y);
            break;
        case Kind::Release:
            needsFrame = EndDrag(step.button, step.x, step.y);
            break;
        }
        EXPECT_EQ(needsFrame, step.effect == Effect::Redraw ? 1 : 0);
        // Frames are the caller's to ask for: the trackball neither draws nor schedules.
        EXPECT_EQ(viewerState.idleHandler, nullptr);
        // Redraw has no check of its own for a changed record, because a step may ask for a frame
        // and leave the values alone: the release at (0, 1) during the start-up spin ends with the
        // same spin.
        if (step.effect == Effect::Nothing) {
            EXPECT_TRUE(Same(before, Snapshot())) << "the step changed the record";
        }
        if (step.effect == Effect::Quiet) {
            EXPECT_FALSE(Same(before, Snapshot())) << "the step changed nothing";
        }
        // Flags hold 0 or 1, and a drag always has the rotation on.
        for (int flag :
             {viewerState.dragActive, viewerState.rotationActive, viewerState.spinContinues}) {
            EXPECT_TRUE(flag == 0 || flag == 1);
        }
        // The reverse does not hold: after a release that leaves the model spinning,
        // rotationActive is 1 and dragActive is 0.
        if (viewerState.dragActive == 1) {
            EXPECT_EQ(viewerState.rotationActive, 1);
        }
    }

    const Outcome& o = c.outcome;
    EXPECT_EQ(viewerState.dragActive, o.dragActive);
    EXPECT_EQ(viewerState.rotationActive, o.rotationActive);
    EXPECT_EQ(viewerState.spinContinues, o.spinContinues);
    EXPECT_NEAR(viewerState.rotationAngle, o.angle, 2e-6);
    EXPECT_NEAR(viewerState.rotationAxis.x, o.ax, 2e-8);
    // The tolerance also covers the start-up axis: 0.2f lies about 3e-9 from the double 0.2 in the
    // table.
    EXPECT_NEAR(viewerState.rotationAxis.y, o.ay, 2e-8);
    EXPECT_NEAR(viewerState.rotationAxis.z, o.az, 2e-8);
}

// Step increments used below, from the one-pixel steps near the centre:
// (431,432) -> (432,432) turns about +y, (432,432) -> (432,433) about +x,
// each by 90 * 2/864 degrees with an axis 2/864 long.
constexpr double stepAngle = 90 * pixelStep;
// With 2/864 = 0.0023148 the angle is about 0.20833 degrees. The last move before the release must
// be (432,432) -> (432,433) to give this.
const Outcome spinningAboutX = {0, 1, 1, stepAngle, pixelStep, 0.0, 0.0};
// Stopping zeroes the angle but leaves the axis of the last increment, here the one about +x.
const Outcome stoppedKeepingX = {0, 0, 0, 0.0, pixelStep, 0.0, 0.0};
// The same numbers as the initial record, for cases whose steps must leave the start-up spin as it
// was.
const Outcome startSpin = {0, 1, 1, -2.0, 0.0, 0.2, 0.0};
const Outcome stoppedStartAxis = {0, 0, 0, 0.0, 0.0, 0.2, 0.0};

// The rows fix what a button 1 release compares: its pixel with that of the last press, not with
// the last move. Pressing at (431,432), dragging to (432,433) and releasing at (431,432) stops the
// model; releasing at (500,500) lets it spin. The comparison also applies with no drag under way.
// The start pixel is (0, 0) before any press, so a lone release there stops the start-up spin,
// while one at (0, 1) does not.
INSTANTIATE_TEST_SUITE_P(
    Table, TrackballTransitionTest,
    ::testing::Values(
        TransitionCase{"drag released elsewhere spins with the last move's increment",
                       Start::Stopped,
                       {Press(431, 432, Effect::Quiet), Move(432, 432, Effect::Redraw),
                        Move(432, 433, Effect::Redraw), Release(500, 500, Effect::Redraw)},
                       spinningAboutX},
        TransitionCase{"release one pixel from the press spins",
                       Start::Stopped,
                       {Press(431, 432, Effect::Quiet), Move(432, 432, Effect::Redraw),
                        Release(432, 432, Effect::Redraw)},
                       {0, 1, 1, stepAngle, 0.0, pixelStep, 0.0}},
        TransitionCase{"release at the press pixel after moves stops and keeps the axis",
                       Start::Spinning,
                       {Press(431, 432, Effect::Quiet), Move(432, 432, Effect::Redraw),
                        Move(500, 500, Effect::Redraw), Move(432, 432, Effect::Redraw),
                        Move(432, 433, Effect::Redraw), Release(431, 432, Effect::Redraw)},
                       stoppedKeepingX},
        TransitionCase{"click without moves stops a spin",
                       Start::Spinning,
                       {Press(600, 200, Effect::Quiet), Release(600, 200, Effect::Redraw)},
                       stoppedStartAxis},
        TransitionCase{"press during a spin holds the model, no frame asked",
                       Start::Spinning,
                       {Press(600, 200, Effect::Quiet)},
                       {1, 1, 0, -2.0, 0.0, 0.2, 0.0}},
        TransitionCase{"press on a stopped model asks for no frame",
                       Start::Stopped,
                       {Press(600, 200, Effect::Quiet)},
                       {1, 1, 0, 0.0, 0.0, 0.2, 0.0}},
        TransitionCase{"a second press restarts the drag from its pixel",
                       Start::Stopped,
                       {Press(100, 100, Effect::Quiet), Move(431, 432, Effect::Redraw),
                        Press(431, 432, Effect::Quiet), Move(432, 432, Effect::Redraw),
                        Move(432, 433, Effect::Redraw), Release(100, 100, Effect::Redraw)},
                       spinningAboutX},
        TransitionCase{"release before any press at (0, 0) stops the start-up spin",
                       Start::Spinning,
                       {Release(0, 0, Effect::Redraw)},
                       stoppedStartAxis},
        TransitionCase{"release before any press elsewhere keeps the start-up spin",
                       Start::Spinning,
                       {Release(0, 1, Effect::Redraw)},
                       startSpin},
        TransitionCase{"a lone release at the last press pixel stops the spin it left",
                       Start::Stopped,
                       {Press(431, 432, Effect::Quiet), Move(432, 432, Effect::Redraw),
                        Release(500, 500, Effect::Redraw), Release(431, 432, Effect::Redraw)},
                       {0, 0, 0, 0.0, 0.0, pixelStep, 0.0}},
        TransitionCase{"release without a press while stopped does nothing",
                       Start::Stopped,
                       {Release(0, 0, Effect::Nothing), Release(500, 500, Effect::Nothing)},
                       stoppedStartAxis},
        TransitionCase{"moves without a press do nothing",
                       Start::Spinning,
                       {Move(100, 100, Effect::Nothing), Move(-5000, 300, Effect::Nothing)},
                       startSpin},
        TransitionCase{"moves after a click do nothing",
                       Start::Spinning,
                       {Press(600, 200, Effect::Quiet), Release(600, 200, Effect::Redraw),
                        Move(700, 300, Effect::Nothing)},
                       stoppedStartAxis},
        TransitionCase{"other buttons neither start nor end a drag",
                       Start::Spinning,
                       {Press(600, 200, Effect::Nothing, 2), Release(0, 0, Effect::Nothing, 3),
                        Press(431, 432, Effect::Quiet), Move(432, 432, Effect::Redraw),
                        Move(432, 433, Effect::Redraw), Press(700, 700, Effect::Nothing, 2),
                        Release(700, 700, Effect::Nothing, 2), Release(800, 10, Effect::Nothing, 0),
                        Move(432, 432, Effect::Redraw), Move(432, 433, Effect::Redraw),
                        Release(431, 432, Effect::Redraw)},
                       stoppedKeepingX},
        TransitionCase{"other buttons do not wake a stopped model",
                       Start::Stopped,
                       {Press(600, 200, Effect::Nothing, 3), Release(0, 0, Effect::Nothing, 2),
                        Press(0, 0, Effect::Nothing, 0)},
                       stoppedStartAxis}),
    NamedByWhat());

} // namespace
