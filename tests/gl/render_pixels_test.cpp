// Frames drawn by real Mesa under X: a window and context made through the
// platform layer as the viewer makes them, the real RenderFrame, DrawMesh and
// mesh, the picture read back from the front buffer after the swap.
//
// Runs on the display in DISPLAY (CTest runs it under the private Xvfb
// wrapper when there is none), the platform started as the program starts
// it.

#include "platform/platform.h"
#include "render/frame_rendering.h"
#include "render/rotation_orthonormalize.h"
#include "state/viewer_state.h"
#include "tests/support/display_list_states.h"
#include "tests/support/rotation_matrix.h"
#include "tests/support/viewer_state_fixture.h"
#include "tests/support/viewer_window_proc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Square, so that a quarter turn about the view axis maps pixels onto pixels.
constexpr int frameSide = 512;

using Rgb = std::array<int, 3>;

const Rgb fogOffBackground = {102, 0, 128};
const Rgb fogOnBackground = {128, 64, 64};
const Rgb fogColour = {102, 102, 128};

struct Image {
    std::vector<std::uint8_t> rgb; // rows bottom up, as GL reads them
    std::vector<float> depth;

    Rgb At(int x, int y) const
    {
        const std::size_t i = 3 * (std::size_t(y) * frameSide + x);
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    float DepthAt(int x, int y) const { return depth[std::size_t(y) * frameSide + x]; }
};

double Distance(const Rgb& a, const Rgb& b)
{
    double sum = 0;
    for (int k = 0; k < 3; ++k) sum += double(a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(sum);
}

int Brightness(const Rgb& p)
{
    return std::max({p[0], p[1], p[2]});
}

// ---- The frame as swapped ------------------------------------------------

Image swappedFrame;
int swapCount = 0;
HDC swappedDeviceContext = nullptr;

Image ReadBackBuffer()
{
    Image image;
    image.rgb.resize(3 * frameSide * frameSide);
    image.depth.resize(frameSide * frameSide);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, frameSide, frameSide, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    glReadPixels(0, 0, frameSide, frameSide, GL_DEPTH_COMPONENT, GL_FLOAT, image.depth.data());
    return image;
}

} // namespace

// The linker sends the frame's call of SwapBuffers here (--wrap, see
// CMakeLists.txt): the back buffer is read while it is still defined, then
// the real swap runs. This test needs the real backend and real GL, so the
// null backend cannot stand in; --wrap is named on the link line and
// applies to every reference to SwapBuffers in the objects linked, whichever
// of them the archives give, so it rests on no file boundary. A hook in the
// backend would put test code into the program. Should the frame ever reach
// the swap some other way, Frame() sees no swap counted and fails.
extern "C" BOOL __real_SwapBuffers(HDC dc);

extern "C" BOOL __wrap_SwapBuffers(HDC dc)
{
    ++swapCount;
    swappedDeviceContext = dc;
    swappedFrame = ReadBackBuffer();
    return __real_SwapBuffers(dc);
}

namespace {

const char className[] = "RenderPixelsTest";

class RenderedPixels : public ViewerStateFixture<> {
protected:
    RenderedPixels() : ViewerStateFixture(frameSide) {}

    // The window as the viewer's WM_CREATE makes it.
    static void SetUpTestSuite()
    {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = ViewerContextWindowProc;
        windowClass.lpszClassName = className;
        RegisterClassA(&windowClass);
    }

    void SetUp() override
    {
        ViewerStateFixture::SetUp();
        window = CreateWindowExA(0, className, "render test", WS_CAPTION | WS_SYSMENU, 0, 0,
                                 frameSide, frameSide, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        // The pictures below assume GL's viewport is the whole square window.
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        ASSERT_EQ(viewport[2], frameSide);
        ASSERT_EQ(viewport[3], frameSide);
        // Hold the model still unless a test turns it.
        viewerState.rotationActive = 0;
    }

    void TearDown() override
    {
        if (window != nullptr) DestroyWindow(window);
        ViewerStateFixture::TearDown();
    }

    // Renders one frame; the picture is the one it swaps to the screen.
    static Image Frame()
    {
        swapCount = 0;
        RenderFrame();
        EXPECT_EQ(swapCount, 1);
        EXPECT_EQ(swappedDeviceContext, viewerState.deviceContext);
        SaveIfAsked(swappedFrame);
        return swappedFrame;
    }

    // With RENDER_TEST_IMAGES set to a directory, every frame is kept there.
    static void SaveIfAsked(const Image& image)
    {
        const char* directory = std::getenv("RENDER_TEST_IMAGES");
        if (directory == nullptr) return;
        static int count = 0;
        const std::string name = std::string(directory) + "/" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 "_" + std::to_string(count++) + ".ppm";
        if (FILE* file = std::fopen(name.c_str(), "wb")) {
            std::fprintf(file, "P6\n%d %d\n255\n", frameSide, frameSide);
            for (int y = frameSide - 1; y >= 0; --y)
                std::fwrite(&image.rgb[3 * std::size_t(y) * frameSide], 1, 3 * frameSide, file);
            std::fclose(file);
        }
    }

    static void SetRotation(const float m[16])
    {
        for (int i = 0; i < 16; ++i) viewerState.modelRotation[i] = m[i];
    }

    HWND window = nullptr;
};

const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A half turn about the view's vertical axis: the cut side faces the viewer.
const float halfTurn[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
// A quarter turn about the view axis, counter-clockwise on the screen.
const float quarterAboutViewAxis[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Pixels that are not the background: the shell.
std::vector<bool> ShellMask(const Image& image, const Rgb& background)
{
    std::vector<bool> mask(frameSide * frameSide);
    for (int y = 0; y < frameSide; ++y)
        for (int x = 0; x < frameSide; ++x) mask[y * frameSide + x] = image.At(x, y) != background;
    return mask;
}

int Count(const std::vector<bool>& mask)
{
    return int(std::count(mask.begin(), mask.end(), true));
}

// Pictures are compared with a per-channel tolerance and a few pixels let
// through, for the rounding of a model turned back by a full circle of float
// increments (with this Mesa the picture comes back byte for byte); the
// tolerance test below shows these still tell apart the pictures that matter
// (fog and wireframe each change some 30000 pixels of this window).
constexpr int channelTolerance = 8;
constexpr int pixelsAllowedOff = 200;

// Pixels (within `where`, when given) that differ by more than the tolerance.
int PixelsOff(const Image& a, const Image& b, const std::vector<bool>* where = nullptr)
{
    int off = 0;
    for (int y = 0; y < frameSide; ++y)
        for (int x = 0; x < frameSide; ++x) {
            if (where != nullptr && !(*where)[y * frameSide + x]) continue;
            const Rgb p = a.At(x, y), q = b.At(x, y);
            for (int k = 0; k < 3; ++k)
                if (std::abs(p[k] - q[k]) > channelTolerance) {
                    ++off;
                    break;
                }
        }
    return off;
}

TEST_F(RenderedPixels, BackgroundFollowsFogAndTheLitShellShowsOnBoth)
{
    const struct {
        int fogEnabled;
        Rgb background;
    } frames[] = {{0, fogOffBackground}, {1, fogOnBackground}, {0, fogOffBackground}};
    std::vector<bool> firstShell;
    for (const auto& f : frames) {
        // A change of the flag shows in the very next frame.
        viewerState.fogEnabled = f.fogEnabled;
        const Image image = Frame();
        const int far = frameSide - 1;
        for (auto [x, y] : {std::pair{0, 0}, {far, 0}, {0, far}, {far, far}})
            EXPECT_EQ(image.At(x, y), f.background)
                << "fog " << f.fogEnabled << " at " << x << "," << y;

        const std::vector<bool> shell = ShellMask(image, f.background);
        // The shell covers about a seventh of the window; fog changes its
        // colours, not where it is.
        EXPECT_GT(Count(shell), frameSide * frameSide / 10) << "fog " << f.fogEnabled;
        if (firstShell.empty()) firstShell = shell;
        EXPECT_TRUE(shell == firstShell) << "fog " << f.fogEnabled;

        int lit = 0;
        for (int y = 0; y < frameSide; ++y)
            for (int x = 0; x < frameSide; ++x)
                if (shell[y * frameSide + x] && Brightness(image.At(x, y)) >= 100) ++lit;
        EXPECT_GT(lit, Count(shell) * 9 / 10) << "fog " << f.fogEnabled;
    }
}

TEST_F(RenderedPixels, FogFadesTheShellTowardTheFogColourNotTheBackground)
{
    for (const float* rotation : {identity, halfTurn}) {
        SetRotation(rotation);
        viewerState.fogEnabled = 0;
        const Image clear = Frame();
        viewerState.fogEnabled = 1;
        const Image fogged = Frame();

        double clearToFog = 0, foggedToFog = 0, foggedToBackground = 0;
        int pixels = 0, closer = 0;
        for (int y = 0; y < frameSide; ++y)
            for (int x = 0; x < frameSide; ++x) {
                if (clear.At(x, y) == fogOffBackground) continue;
                const double before = Distance(clear.At(x, y), fogColour);
                const double after = Distance(fogged.At(x, y), fogColour);
                clearToFog += before;
                foggedToFog += after;
                foggedToBackground += Distance(fogged.At(x, y), fogOnBackground);
                closer += after < before ? 1 : 0;
                ++pixels;
            }
        ASSERT_GT(pixels, 0);
        const char* which = rotation == identity ? "identity" : "half turn";
        // Every shell pixel moves toward the bluish grey (all but a few
        // already-greyish ones: measured 99.8 %), by far on average, and ends
        // much nearer to it than to the dull red behind.
        EXPECT_GT(closer, pixels * 95 / 100) << which;
        EXPECT_LT(foggedToFog, 0.5 * clearToFog) << which;
        EXPECT_LT(foggedToFog, 0.6 * foggedToBackground) << which;
    }
}

TEST_F(RenderedPixels, WireframeShowsTheBackgroundBetweenEdgesAndTheNextFrameIsFilled)
{
    const Image filled = Frame();
    const std::vector<bool> shell = ShellMask(filled, fogOffBackground);
    viewerState.wireframeEnabled = 1;
    const Image wire = Frame();
    viewerState.wireframeEnabled = 0;
    const Image again = Frame();

    int between = 0, edges = 0;
    for (int y = 0; y < frameSide; ++y)
        for (int x = 0; x < frameSide; ++x) {
            if (!shell[y * frameSide + x]) continue;
            (wire.At(x, y) == fogOffBackground ? between : edges) += 1;
        }
    // Measured: 57 % of the filled shell's area shows the background.
    EXPECT_GT(between, Count(shell) * 3 / 10);
    EXPECT_GT(edges, Count(shell) / 10);
    EXPECT_TRUE(again.rgb == filled.rgb) << PixelsOff(again, filled) << " pixels off";
}

TEST_F(RenderedPixels, HalfTurnShowsTheCutSideLitFromTheInside)
{
    struct View {
        const char* what;
        const float* rotation;
        bool cutFacesViewer;
    };
    double brightness[2] = {};
    int index = 0;
    for (const View& v : {View{"start", identity, false}, View{"half turn", halfTurn, true}}) {
        SetRotation(v.rotation);
        const Image image = Frame();
        const std::vector<bool> shell = ShellMask(image, fogOffBackground);
        ASSERT_GT(Count(shell), frameSide * frameSide / 10) << v.what;
        // Window depth 0.5 is the eye's plane z = 0. The clip plane keeps the
        // model's z >= 0: at the start the half nearer the viewer, after the
        // half turn the far half, seen through its cut.
        int wrongSide = 0, dark = 0;
        double sum = 0;
        for (int y = 0; y < frameSide; ++y)
            for (int x = 0; x < frameSide; ++x) {
                if (!shell[y * frameSide + x]) continue;
                const float depth = image.DepthAt(x, y);
                const bool nearHalf = depth<0.5f + 1e-5f, farHalf = depth> 0.5f - 1e-5f;
                wrongSide += (v.cutFacesViewer ? farHalf : nearHalf) ? 0 : 1;
                dark += Brightness(image.At(x, y)) < 60 ? 1 : 0;
                sum += Brightness(image.At(x, y));
            }
        EXPECT_EQ(wrongSide, 0) << v.what;
        // Lit, not black: the inside takes the light like the outside.
        EXPECT_EQ(dark, 0) << v.what;
        brightness[index++] = sum / Count(shell);
    }
    EXPECT_NEAR(brightness[1], brightness[0], 0.25 * brightness[0]);
}

// `turned` against `start` turned a quarter counter-clockwise on the screen:
// pixels where only one of them shows the shell, and the mean colour change
// where both do.
struct QuarterTurnComparison {
    int outlineOff;
    int shellPixels;
    double meanColourChange;
    int pixelsOff; // beyond the comparison's tolerance
};

QuarterTurnComparison CompareQuarterTurned(const Image& start, const Image& turned)
{
    QuarterTurnComparison c = {0, 0, 0.0, 0};
    for (int y = 0; y < frameSide; ++y)
        for (int x = 0; x < frameSide; ++x) {
            const Rgb before = start.At(x, y);
            const Rgb after = turned.At(frameSide - 1 - y, x);
            const bool inBefore = before != fogOffBackground, inAfter = after != fogOffBackground;
            c.outlineOff += inBefore != inAfter ? 1 : 0;
            if (inBefore && inAfter) {
                c.meanColourChange += Distance(before, after);
                ++c.shellPixels;
            }
            for (int k = 0; k < 3; ++k)
                if (std::abs(before[k] - after[k]) > channelTolerance) {
                    ++c.pixelsOff;
                    break;
                }
        }
    if (c.shellPixels > 0) c.meanColourChange /= c.shellPixels;
    return c;
}

TEST_F(RenderedPixels, LightsStayWithTheViewerWhileTheModelTurns)
{
    // Held still, frame after frame is the same picture.
    const Image held = Frame();
    EXPECT_TRUE(Frame().rgb == held.rgb);

    // Light 0 is given once at set-up; off here, the picture shows the six
    // lights each frame gives again.
    glDisable(GL_LIGHT0);
    const Image start = Frame();

    // A quarter turn about the view axis changes neither the clip plane, nor
    // fog, nor the direction to the viewer: lights that turned with the model
    // would give the start picture turned on the screen. Lights fixed to the
    // viewer light the same outline differently (measured: 75 on average)...
    SetRotation(quarterAboutViewAxis);
    const QuarterTurnComparison modelTurned = CompareQuarterTurned(start, Frame());
    ASSERT_GT(modelTurned.shellPixels, frameSide * frameSide / 10);
    EXPECT_LE(modelTurned.outlineOff, frameSide * frameSide / 1000);
    EXPECT_GT(modelTurned.meanColourChange, 20.0);

    // ...until their directions turn the same way with it.
    for (auto& position : viewerState.lightPositions) {
        const float x = position[0], y = position[1];
        position[0] = -y;
        position[1] = x;
    }
    const QuarterTurnComparison bothTurned = CompareQuarterTurned(start, Frame());
    EXPECT_LE(bothTurned.outlineOff, frameSide * frameSide / 1000);
    EXPECT_LE(bothTurned.pixelsOff, pixelsAllowedOff)
        << "mean colour change " << bothTurned.meanColourChange;
}

TEST_F(RenderedPixels, FullCircleOfIncrementsBringsBackTheStartPicture)
{
    const Image start = Frame();
    // The start-up increment, -2 degrees about the vertical axis, 180 times.
    viewerState.rotationActive = 1;
    Image halfway;
    for (int frame = 1; frame < 180; ++frame) {
        if (frame == 90) {
            halfway = Frame();
        } else {
            RenderFrame();
        }
    }
    const Image fullCircle = Frame();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(viewerState.modelRotation[i], identity[i], 1e-4) << i;
    EXPECT_GT(PixelsOff(halfway, start), frameSide * frameSide / 20);
    // The same orientation is lit the same, whatever turned it there.
    EXPECT_LE(PixelsOff(fullCircle, start), pixelsAllowedOff);
}

TEST_F(RenderedPixels, ToleranceStillTellsFogAndWireframeApart)
{
    const Image plain = Frame();
    const std::vector<bool> shell = ShellMask(plain, fogOffBackground);
    viewerState.fogEnabled = 1;
    const Image fogged = Frame();
    viewerState.fogEnabled = 0;
    viewerState.wireframeEnabled = 1;
    const Image wire = Frame();

    // Within the shell alone, not just by the background.
    EXPECT_GT(PixelsOff(plain, fogged, &shell), pixelsAllowedOff);
    EXPECT_GT(PixelsOff(plain, wire), pixelsAllowedOff);
}

// The window's context compiled the mesh into a list of its own, and the
// frames call it. In the five states below a frame drawn through the list and
// one drawn in immediate mode (as without a list name) are the same picture,
// to the last bit of every pixel.
TEST_F(RenderedPixels, DisplayListDrawsExactlyThePixelsOfImmediateMode)
{
    const GLuint list = viewerState.meshList;
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(glIsList(list));

    for (const DisplayListState& state : displayListStates) {
        viewerState.fogEnabled = state.fogEnabled;
        viewerState.wireframeEnabled = state.wireframeEnabled;
        SetRotation(DisplayListStateRotation(state).data());
        viewerState.meshList = list;
        const Image listed = Frame();
        viewerState.meshList = 0;
        const Image immediate = Frame();
        viewerState.meshList = list;

        int differing = 0;
        for (int y = 0; y < frameSide; ++y)
            for (int x = 0; x < frameSide; ++x) differing += listed.At(x, y) != immediate.At(x, y);
        EXPECT_EQ(differing, 0) << state.what;
        // Both show the shell, not just the background.
        const Rgb background = state.fogEnabled ? fogOnBackground : fogOffBackground;
        EXPECT_GT(Count(ShellMask(listed, background)), frameSide * frameSide / 50) << state.what;
    }
}

std::array<float, 16> GetMatrix(GLenum pname)
{
    std::array<float, 16> m = {};
    glGetFloatv(pname, m.data());
    return m;
}

TEST_F(RenderedPixels, SetUpAndFramesLeaveTheStateTheyDescribe)
{
    // After the set-up (run by the window's creation).
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(GetMatrix(GL_MODELVIEW_MATRIX), std::to_array(identity));
    const std::array<float, 16> ortho = {1 / 30.0f, 0, 0,          0, 0, 1 / 30.0f, 0, 0,
                                         0,         0, -1 / 40.0f, 0, 0, 0,         0, 1};
    const std::array<float, 16> projection = GetMatrix(GL_PROJECTION_MATRIX);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(projection[i], ortho[i]) << i;
    GLfloat density = 0;
    glGetFloatv(GL_FOG_DENSITY, &density);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(density), 0x3E78D4FFu);
    for (GLenum light : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT3, GL_LIGHT4, GL_LIGHT5, GL_LIGHT6})
        EXPECT_TRUE(glIsEnabled(light)) << "light " << light - GL_LIGHT0;
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_FOG, GL_CLIP_PLANE0})
        EXPECT_FALSE(glIsEnabled(cap)) << cap;

    // After frames, spinning, with fog and wireframe on.
    viewerState.rotationActive = 1;
    viewerState.fogEnabled = 1;
    viewerState.wireframeEnabled = 1;
    for (int frame = 0; frame < 3; ++frame) Frame();
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(GetMatrix(GL_MODELVIEW_MATRIX), std::to_array(identity));
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(GetMatrix(GL_PROJECTION_MATRIX), projection);
    GLint polygonMode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_EQ(polygonMode[0], GL_FILL);
    EXPECT_EQ(polygonMode[1], GL_FILL);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
    EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    // Three increments of 2 degrees about the vertical axis (the read-back of
    // the real library's product).
    const double angle = -6.0 * std::numbers::pi / 180.0;
    EXPECT_NEAR(viewerState.modelRotation[0], std::cos(angle), 1e-6);
    EXPECT_NEAR(viewerState.modelRotation[2], -std::sin(angle), 1e-6);
    EXPECT_NEAR(viewerState.modelRotation[8], std::sin(angle), 1e-6);
    EXPECT_NEAR(viewerState.modelRotation[5], 1.0, 1e-6);
}

// The same fixture: the rotation step needs only the current context.
using RotationStepInMesa = RenderedPixels;

// The one test of the long spin: a million frames of a slow trackball spin
// about a skew axis, through the program's own rotation step and the real GL
// library's float products, against the same GL calls with the read-back
// stored as it comes.
TEST_F(RotationStepInMesa, AMillionStepsLeaveModelRotationARotation)
{
    const float increment = 0.208f;
    const Vec3 axis = {0.0023f, 0.0015f, 0.0001f};
    viewerState.rotationAngle = increment;
    viewerState.rotationAxis = axis;
    for (int step = 0; step < 1000000; ++step) ApplyRotationStep();

    float asReadBack[16];
    std::copy(identity, identity + 16, asReadBack);
    for (int step = 0; step < 1000000; ++step) {
        glPushMatrix();
        glLoadIdentity();
        glRotatef(increment, axis.x, axis.y, axis.z);
        glMultMatrixf(asReadBack);
        glGetFloatv(GL_MODELVIEW_MATRIX, asReadBack);
        glPopMatrix();
    }

    const RotationDrift kept = DriftOf(viewerState.modelRotation);
    const RotationDrift drifted = DriftOf(asReadBack);
    char figures[160];
    std::snprintf(figures, sizeof figures,
                  "length %.3g, cosine %.3g as read back; %.3g, %.3g orthonormalised",
                  drifted.length, drifted.angle, kept.length, kept.angle);
    RecordProperty("drift_after_a_million_steps", figures);
    std::printf("after a million steps: %s\n", figures);

    EXPECT_LT(kept.length, 1e-5);
    EXPECT_LT(kept.angle, 1e-5);
    EXPECT_NEAR(Determinant3(viewerState.modelRotation), 1.0, 1e-5) << "a rotation, not a mirror";
    // The fault it mends is real in this library: stored as read back, the
    // matrix has visibly stopped being a rotation.
    EXPECT_GT(std::max(drifted.length, drifted.angle), 1e-3)
        << "as read back: column length off by " << drifted.length << ", columns at cosine "
        << drifted.angle;
    // Both turned the model the same way: over 578 turns the kept matrix points
    // where the drifted one's own rotation part does, to within 0.03 degrees
    // (about 7e-5 in the elements).
    float rotationPart[16];
    std::copy(asReadBack, asReadBack + 16, rotationPart);
    OrthonormalizeRotation(rotationPart);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(viewerState.modelRotation[i], rotationPart[i], 5e-4) << i;
}

} // namespace

// Under LeakSanitizer: SDL's D-Bus connection leaves a block of libdbus's
// behind (dbus_shutdown does not free it either), with two small blocks that
// hang off it and that the unwinder places in libubsan. Nothing of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\nleak:libubsan.so\n";
}
