// The trackball's arithmetic: hemisphere points of pixels and the increments
// that drag steps store, for the 864 x 864 window of a 1080-line screen.

#include "trackball/trackball.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "state/viewer_state.h"
#include "tests/support/test_names.h"
#include "tests/support/viewer_state_fixture.h"

namespace {

const double invSqrt2 = 1.0 / std::sqrt(2.0);
const double invSqrt3 = 1.0 / std::sqrt(3.0);
const double sqrtTwoThirds = std::sqrt(2.0 / 3.0);

struct ProjectionCase {
    const char* what;
    int x, y;
    double ex, ey, ez;
    double tolerance;
};

void PrintTo(const ProjectionCase& c, std::ostream* os)
{
    *os << c.what;
}

class ProjectToSphereTest : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(ProjectToSphereTest, GivesTheHemispherePoint)
{
    const ProjectionCase& c = GetParam();
    Vec3 out = {99.0f, 99.0f, 99.0f};
    ProjectToSphere(c.x, c.y, windowSide, windowSide, &out);
    EXPECT_NEAR(out.x, c.ex, c.tolerance);
    EXPECT_NEAR(out.y, c.ey, c.tolerance);
    EXPECT_NEAR(out.z, c.ez, c.tolerance);
}

// Rim rows expect z = 0 within 1e-7: on and outside the circle the point lies
// on the rim, in the direction of the pixel from the centre.
INSTANTIATE_TEST_SUITE_P(
    Window864, ProjectToSphereTest,
    ::testing::Values(
        ProjectionCase{"centre", 432, 432, 0.0, 0.0, 1.0, 0.0},
        ProjectionCase{"half way right", 648, 432, invSqrt3, 0.0, sqrtTwoThirds, 2e-7},
        ProjectionCase{"half way up", 432, 216, 0.0, invSqrt3, sqrtTwoThirds, 2e-7},
        ProjectionCase{"half way down", 432, 648, 0.0, -invSqrt3, sqrtTwoThirds, 2e-7},
        ProjectionCase{"left edge", 0, 432, -1.0, 0.0, 0.0, 1e-7},
        ProjectionCase{"right edge", 864, 432, 1.0, 0.0, 0.0, 1e-7},
        ProjectionCase{"left of the window", -100, 432, -1.0, 0.0, 0.0, 1e-7},
        ProjectionCase{"top left corner", 0, 0, -invSqrt2, invSqrt2, 0.0, 1e-7},
        ProjectionCase{"far below right", 5000, 5000, invSqrt2, -invSqrt2, 0.0, 1e-7}),
    NamedByWhat());

// The quarter turn is the float nearest pi/2, slightly above it: the rim's
// cosine is about -4.37e-8 rather than 0. With pi/2 itself it would be 6e-17.
TEST(ProjectToSphere, RimPointCarriesTheCosineOfTheFloatQuarterTurn)
{
    Vec3 out;
    ProjectToSphere(0, 432, windowSide, windowSide, &out);
    EXPECT_EQ(out.x, -1.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_NEAR(out.z, -4.371139e-8, 1e-13);

    // Outside the circle d is held at 1, so z keeps the same sign and order.
    ProjectToSphere(-100, 432, windowSide, windowSide, &out);
    EXPECT_LT(out.z, -1e-8);
    EXPECT_GT(out.z, -1e-7);
}

// The trackball's roundings to float are part of its arithmetic (see
// trackball.cpp): these pixels come out to the last bit only with them.
// Each is moved by every one of the tidy-ups that look harmless: py or py
// squared kept in double, px squared not rounded for the length, pi/2 as a
// double; and by doing it all in double or all in float.
struct ExactPointCase {
    const char* what;
    int x, y;
    std::uint32_t ex, ey, ez; // bit patterns of the float components
};

void PrintTo(const ExactPointCase& c, std::ostream* os)
{
    *os << c.what;
}

class ProjectToSphereBits : public ::testing::TestWithParam<ExactPointCase> {};

TEST_P(ProjectToSphereBits, RoundsWhereTheTrackballRounds)
{
    const ExactPointCase& c = GetParam();
    Vec3 out;
    ProjectToSphere(c.x, c.y, windowSide, windowSide, &out);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(out.x), c.ex) << out.x;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(out.y), c.ey) << out.y;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(out.z), c.ez) << out.z;
}

INSTANTIATE_TEST_SUITE_P(Window864, ProjectToSphereBits,
                         ::testing::Values(ExactPointCase{"inside near the top", 374, 52,
                                                          0xbe17b0cb, 0x3f78756f, 0x3e429253},
                                           ExactPointCase{"on the rim at the top left", 1, 2,
                                                          0xbf353abd, 0x3f34cf19, 0xb30536c7}),
                         NamedByWhat());

// The centre of the hemisphere is the pixel (width/2, height/2) of the sizes
// given, whatever the window's shape.
TEST(ProjectToSphere, CentreFollowsTheSizesGiven)
{
    Vec3 out;
    ProjectToSphere(300, 100, 600, 200, &out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 1.0f);
    ProjectToSphere(600, 100, 600, 200, &out);
    EXPECT_NEAR(out.x, 1.0, 1e-7);
    ProjectToSphere(300, 0, 600, 200, &out);
    EXPECT_NEAR(out.y, 1.0, 1e-7);
}

// Captured pointers report any 16-bit position, and the window may be of any
// positive size: the point is always a finite unit vector.
TEST(ProjectToSphere, ExtremeInputsGiveFiniteUnitVectors)
{
    const std::vector<int> positions = {INT_MIN, -65536, -32768, -1,    0,
                                        1,       432,    32767,  32768, INT_MAX};
    const std::vector<int> sizes = {1, 2, 3, 864, 65535, INT_MAX};
    for (int width : sizes) {
        for (int height : sizes) {
            for (int x : positions) {
                for (int y : positions) {
                    Vec3 out;
                    ProjectToSphere(x, y, width, height, &out);
                    SCOPED_TRACE(::testing::Message()
                                 << "(" << x << ", " << y << ") in " << width << " x " << height);
                    ASSERT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) &&
                                std::isfinite(out.z));
                    const double length = std::sqrt((double)out.x * out.x + (double)out.y * out.y +
                                                    (double)out.z * out.z);
                    ASSERT_NEAR(length, 1.0, 1e-6);
                }
            }
        }
    }
}

// --- Drag steps -------------------------------------------------------------

struct Pixel {
    int x, y;
};

struct StepCase {
    const char* what;
    Pixel press;
    std::vector<Pixel> moves;
    double angle;
    double ax, ay, az;
    double angleTolerance;
    double axisTolerance;
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.what;
}

using DragStepTest = ViewerStateFixture<::testing::TestWithParam<StepCase>>;

TEST_P(DragStepTest, StoresTheIncrementOfTheLastStep)
{
    const StepCase& c = GetParam();
    BeginDrag(1, c.press.x, c.press.y);
    for (const Pixel& p : c.moves) {
        DragTo(p.x, p.y);
    }
    EXPECT_NEAR(viewerState.rotationAngle, c.angle, c.angleTolerance);
    EXPECT_NEAR(viewerState.rotationAxis.x, c.ax, c.axisTolerance);
    EXPECT_NEAR(viewerState.rotationAxis.y, c.ay, c.axisTolerance);
    EXPECT_NEAR(viewerState.rotationAxis.z, c.az, c.axisTolerance);
}

// A one-pixel step is 2/864 on the hemisphere; its angle is 90 times that
// chord (0.208 degrees) and its axis as long as the chord. The tolerances are
// a few millionths of these values: the step is not quite flat.
// One case a row.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Window864, DragStepTest,
    ::testing::Values(
        StepCase{"one pixel right turns about plus y", {432, 432}, {{433, 432}},
                 90 * pixelStep, 0.0, pixelStep, 0.0, 2e-6, 2e-8},
        StepCase{"one pixel down turns about plus x", {432, 432}, {{432, 433}},
                 90 * pixelStep, pixelStep, 0.0, 0.0, 2e-6, 2e-8},
        StepCase{"one pixel left turns about minus y", {432, 432}, {{431, 432}},
                 90 * pixelStep, 0.0, -pixelStep, 0.0, 2e-6, 2e-8},
        StepCase{"only the last move counts", {431, 432}, {{432, 432}, {432, 433}},
                 90 * pixelStep, pixelStep, 0.0, 0.0, 2e-6, 2e-8},
        StepCase{"rim to rim is a half turn", {0, 432}, {{864, 432}}, 180.0, 0.0, 0.0, 0.0,
                 0.0, 1e-6},
        StepCase{"leaving the window to the left", {432, 432}, {{-100, 432}},
                 90 * std::sqrt(2.0), 0.0, -1.0, 0.0, 2e-5, 1e-6},
        // No special case for a step that goes nowhere: it stores a zero
        // increment even after a real one.
        StepCase{"a move onto the previous point stores zero", {431, 432},
                 {{500, 300}, {500, 300}}, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}),
    NamedByWhat());
// clang-format on

using DragStep = ViewerStateFixture<>;

// The step's differences and cross product are taken in double from the
// float points and rounded once: in float throughout, every one of these four
// numbers would come out a bit or more off.
TEST_F(DragStep, IncrementRoundsOnceFromTheFloatPoints)
{
    BeginDrag(1, 374, 52);
    DragTo(369, 57);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(viewerState.rotationAngle), 0x4006b7c8u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(viewerState.rotationAxis.x), 0x3c970955u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(viewerState.rotationAxis.y), 0xb63e9031u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(viewerState.rotationAxis.z), 0x3c6bbcdau);
}

TEST_F(DragStep, ExtremePositionsGiveFiniteIncrements)
{
    const int sizes[] = {1, 864, INT_MAX};
    const Pixel pixels[] = {{-32768, -32768}, {32767, -32768}, {32767, 32767}, {0, 0}, {1, 1}};
    for (int side : sizes) {
        viewerState.windowWidth = side;
        viewerState.windowHeight = side;
        for (const Pixel& from : pixels) {
            for (const Pixel& to : pixels) {
                BeginDrag(1, from.x, from.y);
                DragTo(to.x, to.y);
                SCOPED_TRACE(::testing::Message()
                             << "side " << side << ": (" << from.x << ", " << from.y << ") to ("
                             << to.x << ", " << to.y << ")");
                ASSERT_TRUE(std::isfinite(viewerState.rotationAngle));
                ASSERT_GE(viewerState.rotationAngle, 0.0f);
                ASSERT_LE(viewerState.rotationAngle, 180.0f);
                ASSERT_TRUE(std::isfinite(viewerState.rotationAxis.x) &&
                            std::isfinite(viewerState.rotationAxis.y) &&
                            std::isfinite(viewerState.rotationAxis.z));
            }
        }
    }
}

} // namespace
