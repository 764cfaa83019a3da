// The GL calls of the scene set-up and of a frame, recorded in place of the GL
// library, with the null backend's buffer swap. The mesh's own vertices are
// counted rather than logged one by one (draw_mesh_test checks them).

#include "tests/support/gl_call_recorder.h"

#include "model/draw_mesh_model.h"
#include "platform/null/null_backend.h"
#include "platform/platform.h"
#include "render/frame_rendering.h"
#include "render/scene_setup.h"
#include "state/viewer_state.h"
#include "tests/support/rotation_matrix.h"
#include "tests/support/test_names.h"
#include "tests/support/viewer_state_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Counts every operator new of the process while armed.
namespace {
bool countAllocations = false;
int allocationCount = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (countAllocations) ++allocationCount;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

// Not inlined: GCC would see free() given what it takes for operator new's
// block, not knowing that operator new is this one (-Wmismatched-new-delete).
[[gnu::noinline]] void operator delete(void* block) noexcept
{
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

using Calls = std::vector<GlCall>;

const HDC fakeDeviceContext = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x5a10));

GlCall Call(const char* name, std::vector<double> args = {})
{
    return {name, std::move(args)};
}

GlCall Enable(GLenum cap)
{
    return Call("glEnable", {double(cap)});
}
GlCall Disable(GLenum cap)
{
    return Call("glDisable", {double(cap)});
}

GlCall Light(GLenum light, GLenum pname, float a, float b, float c, float d)
{
    return Call("glLightfv", {double(light), double(pname), a, b, c, d});
}

GlCall MultMatrix(const float m[16])
{
    return Call("glMultMatrixf", std::vector<double>(m, m + 16));
}

void Append(Calls& to, const Calls& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// A light's position as the record holds it when the program starts.
GlCall LightPosition(int index) // index 1..6
{
    const float* p = initialViewerState.lightPositions[index - 1];
    return Light(GL_LIGHT0 + index, GL_POSITION, p[0], p[1], p[2], p[3]);
}

Calls Material(float red, float green, float blue)
{
    Calls calls;
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        const double f = face;
        calls.push_back(Call("glMaterialfv", {f, GL_AMBIENT, 0.05f, 0.05f, 0.05f, 1.0f}));
        calls.push_back(Call("glMaterialfv", {f, GL_DIFFUSE, red, green, blue, 0.6f}));
        calls.push_back(Call("glMaterialfv", {f, GL_SPECULAR, 0.23f, 0.23f, 0.25f, 1.0f}));
        calls.push_back(Call("glMaterialf", {f, GL_SHININESS, 40.0f}));
    }
    return calls;
}

Calls SceneSetup(double left, double right)
{
    const float density = std::bit_cast<float>(std::uint32_t{0x3E78D4FF});
    Calls calls = {
        Call("glFogi", {GL_FOG_MODE, GL_EXP2}),
        Call("glFogf", {GL_FOG_DENSITY, density}),
        Call("glFogfv", {GL_FOG_COLOR, 0.4f, 0.4f, 0.5f, 1.0f}),
        Call("glMatrixMode", {GL_PROJECTION}),
        Call("glLoadIdentity"),
        Call("glOrtho", {left, right, -30.0, 30.0, -40.0, 40.0}),
        Call("glMatrixMode", {GL_MODELVIEW}),
        Call("glLightModeli", {GL_LIGHT_MODEL_TWO_SIDE, 1}),
        Light(GL_LIGHT0, GL_POSITION, 0.7f, 0.7f, 1.25f, 0.0f),
        Enable(GL_LIGHT0),
    };
    const float colors[6][3][4] = {
        {{0.35f, 0.35f, 0.65f, 1}, {0.2f, 0.2f, 0.5f, 1}, {0.2f, 0.2f, 0.65f, 1}},
        {{0.65f, 0.75f, 0.45f, 1}, {0.4f, 0.3f, 0.3f, 1}, {0.65f, 0.85f, 0.85f, 1}},
        {{0.65f, 0.65f, 0.35f, 1}, {0.4f, 0.4f, 0.05f, 1}, {0.65f, 0.65f, 0.85f, 1}},
        {{0.55f, 0.55f, 0.55f, 1}, {0.4f, 0.5f, 0.3f, 1}, {0.2f, 0.7f, 0.35f, 1}},
        {{0.05f, 0.6f, 0.05f, 1}, {0.0f, 0.5f, 0.0f, 1}, {0.05f, 0.6f, 0.08f, 1}},
        {{0.4f, 0.4f, 0.4f, 1}, {0.4f, 0.4f, 0.05f, 1}, {0.65f, 0.55f, 0.55f, 1}},
    };
    const GLenum pnames[3] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR};
    for (int index = 1; index <= 6; ++index) {
        const GLenum light = GL_LIGHT0 + index;
        calls.push_back(LightPosition(index));
        for (int k = 0; k < 3; ++k) {
            const float* c = colors[index - 1][k];
            calls.push_back(Light(light, pnames[k], c[0], c[1], c[2], c[3]));
        }
        if (index != 2) calls.push_back(Enable(light)); // light 2: each frame enables it
    }
    return calls;
}

struct FrameSettings {
    int fogEnabled;
    int wireframeEnabled;
    int rotationActive;
};

// A frame's calls; `before` and `after` are modelRotation before and after it.
// The mesh is DrawMesh's stream, or the call of `meshList` that holds it.
Calls MeshStream()
{
    const double vertices = 3.0 * embeddedMesh.triangleCount;
    return {Call("glLineWidth", {0.5f}), Call("glBegin", {GL_TRIANGLES}),
            Call("vertices", {vertices, vertices}), Call("glEnd")};
}

Calls Frame(const FrameSettings& s, const float before[16], const float after[16],
            GLuint meshList = 0)
{
    Calls calls;
    if (s.fogEnabled) {
        Append(calls, {Call("glClearColor", {0.5f, 0.25f, 0.25f, 1.0f}), Enable(GL_FOG)});
    } else {
        Append(calls, {Call("glClearColor", {0.4f, 0.0f, 0.5f, 1.0f}), Disable(GL_FOG)});
    }
    calls.push_back(Call("glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}));
    if (s.rotationActive) {
        Append(calls, {
                          Call("glPushMatrix"),
                          Call("glLoadIdentity"),
                          Call("glRotatef", {-2.0f, 0.0f, 0.2f, 0.0f}),
                          MultMatrix(before),
                          Call("glGetFloatv", {GL_MODELVIEW_MATRIX}),
                          Call("glPopMatrix"),
                      });
    }
    if (s.wireframeEnabled) calls.push_back(Call("glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE}));
    Append(calls, {
                      Enable(GL_LIGHTING),
                      LightPosition(1),
                      LightPosition(2),
                      Enable(GL_LIGHT2),
                      LightPosition(3),
                      LightPosition(4),
                      LightPosition(5),
                      LightPosition(6),
                      Enable(GL_DEPTH_TEST),
                      Call("glPushMatrix"),
                      MultMatrix(after),
                      Call("glClipPlane", {GL_CLIP_PLANE0, 0.0, 0.0, 1.0, 0.0}),
                      Enable(GL_CLIP_PLANE0),
                  });
    Append(calls, Material(0.6f, 0.6f, 0.6f));
    if (meshList != 0) {
        calls.push_back(Call("glCallList", {double(meshList)}));
    } else {
        Append(calls, MeshStream());
    }
    Append(calls, {
                      Call("glPopMatrix"),
                      Call("glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL}),
                      Disable(GL_LIGHTING),
                      Disable(GL_DEPTH_TEST),
                      Call("glFlush"),
                      Call("SwapBuffers"),
                  });
    return calls;
}

void Multiply(const double a[16], const double b[16], double out[16])
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[4 * k + row] * b[4 * column + k];
            out[4 * column + row] = sum;
        }
}

const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

template <typename Base = ::testing::Test>
class RenderCallsFixture : public ViewerStateFixture<Base> {
protected:
    void SetUp() override
    {
        ViewerStateFixture<Base>::SetUp();
        viewerState.deviceContext = fakeDeviceContext;
        // The swap goes into the same stream as the GL calls, so its place in
        // the order is checked too.
        null_backend::Reset();
        null_backend::OnSwap([](HDC) { RecordGlCall("SwapBuffers", {}); });
        ResetRecordedGlState();
        SetGlCallRecording(true);
        SetGlVertexCounting(true);
        SetGlGenListsResult(1);
        ClearRecordedGlCalls();
    }

    static Calls SetUpScene()
    {
        ClearRecordedGlCalls();
        InitializeScene();
        return RecordedGlCalls();
    }

    // The rest of WM_CREATE after the scene set-up.
    static Calls CompileList()
    {
        ClearRecordedGlCalls();
        CompileMeshList();
        return RecordedGlCalls();
    }

    static Calls RenderOneFrame()
    {
        ClearRecordedGlCalls();
        RenderFrame();
        return RecordedGlCalls();
    }

    void TearDown() override
    {
        SetGlVertexCounting(false);
        null_backend::Reset();
        ViewerStateFixture<Base>::TearDown();
    }
};

using RenderCalls = RenderCallsFixture<>;

TEST_F(RenderCalls, SceneSetupMakesItsCallsInOrderWithTheirValues)
{
    EXPECT_EQ(SetUpScene(), SceneSetup(-30.0, 30.0));
}

TEST_F(RenderCalls, FogDensityIsTheFloatAboveTheOneNearestPoint243)
{
    const Calls calls = SetUpScene();
    ASSERT_GE(calls.size(), 2u);
    ASSERT_EQ(calls[1].name, "glFogf");
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(calls[1].args[1])), 0x3E78D4FFu);
}

struct AspectCase {
    const char* what;
    int width, height;
    double right;
};

class HorizontalBounds : public RenderCallsFixture<::testing::TestWithParam<AspectCase>> {};

TEST_P(HorizontalBounds, UseTheAspectRoundedToFloatTimes30InDouble)
{
    const AspectCase& c = GetParam();
    viewerState.windowWidth = c.width;
    viewerState.windowHeight = c.height;
    const Calls calls = SetUpScene();
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls[5], Call("glOrtho", {-c.right, c.right, -30.0, 30.0, -40.0, 40.0}));
    // Only the projection changed; the set-up ends in GL_MODELVIEW at the identity.
    EXPECT_EQ(RecordedMatrixMode(), GLenum(GL_MODELVIEW));
    EXPECT_EQ(RecordedMatrix(GL_MODELVIEW), GlMatrix(std::to_array(identity)));
    EXPECT_FLOAT_EQ(RecordedMatrix(GL_PROJECTION)[0], static_cast<float>(1.0 / c.right));
}

INSTANTIATE_TEST_SUITE_P(Windows, HorizontalBounds,
                         ::testing::Values(AspectCase{"square 864x864", 864, 864, 30.0},
                                           // 4/3 as a float is 1.33333337...; 30 times it in double
                                           // is 40.0000012 (a product in float would round to 40,
                                           // an aspect in double give 40).
                                           AspectCase{"wide 800x600", 800, 600,
                                                      30.0 * double(800.0f / 600.0f)},
                                           AspectCase{"tall 600x800", 600, 800, 22.5}),
                         NamedByWhat());

// The wide case tells the three ways of computing the bound apart.
TEST(HorizontalBoundsCase, WideAspectIsNot40InEitherOtherArithmetic)
{
    EXPECT_NE(30.0 * static_cast<double>(800.0f / 600.0f), 40.0);
}

TEST_F(RenderCalls, SceneSetupMakesModelRotationTheIdentity)
{
    for (int i = 0; i < 16; ++i) viewerState.modelRotation[i] = 3.0f + i;
    SetUpScene();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(viewerState.modelRotation[i], identity[i]) << i;
}

// WM_CREATE compiles DrawMesh's whole stream into a list, which is not drawn
// then; where glGenLists gives no name there is no list.
struct CompileCase {
    const char* what;
    GLuint name; // what glGenLists returns
};

class MeshListCompile : public RenderCallsFixture<::testing::TestWithParam<CompileCase>> {};

TEST_P(MeshListCompile, HoldsDrawMeshsStreamUnderTheNameGlGenListsGave)
{
    const CompileCase& c = GetParam();
    SetGlGenListsResult(c.name);
    SetUpScene();
    Calls expected = {Call("glGenLists", {1})};
    if (c.name != 0) {
        expected.push_back(Call("glNewList", {double(c.name), GL_COMPILE}));
        Append(expected, MeshStream());
        expected.push_back(Call("glEndList"));
    }
    EXPECT_EQ(CompileList(), expected);
    EXPECT_EQ(viewerState.meshList, c.name);
}

INSTANTIATE_TEST_SUITE_P(Names, MeshListCompile,
                         ::testing::Values(CompileCase{"list 9", 9},
                                           CompileCase{"glGenLists failed", 0}),
                         NamedByWhat());

struct FrameCase {
    const char* what;
    GLuint list; // what glGenLists returns; 0: no list, immediate mode
    FrameSettings settings;
};

class FrameCalls : public RenderCallsFixture<::testing::TestWithParam<FrameCase>> {};

// Each frame after the compile calls the list once in DrawMesh's place, and
// none sends the mesh again or makes another list; without a list each frame
// sends the mesh in immediate mode.
TEST_P(FrameCalls, InOrderWithTheirValues)
{
    const FrameCase& c = GetParam();
    SetGlGenListsResult(c.list);
    SetUpScene();
    CompileList();
    viewerState.fogEnabled = c.settings.fogEnabled;
    viewerState.wireframeEnabled = c.settings.wireframeEnabled;
    viewerState.rotationActive = c.settings.rotationActive;
    for (int frame = 0; frame < 2; ++frame) {
        float before[16];
        for (int i = 0; i < 16; ++i) before[i] = viewerState.modelRotation[i];

        const Calls calls = RenderOneFrame();

        EXPECT_EQ(calls, Frame(c.settings, before, viewerState.modelRotation, c.list))
            << "frame " << frame;
        EXPECT_EQ(null_backend::LastSwapped(), fakeDeviceContext);
        EXPECT_EQ(null_backend::Swaps(), frame + 1);
    }
}

// Each setting with the mesh in list 5 and in immediate mode.
INSTANTIATE_TEST_SUITE_P(
    Settings, FrameCalls,
    ::testing::Values(FrameCase{"list, plain, spinning", 5, {0, 0, 1}},
                      FrameCase{"list, fog, spinning", 5, {1, 0, 1}},
                      FrameCase{"list, wireframe, spinning", 5, {0, 1, 1}},
                      FrameCase{"list, fog and wireframe, still", 5, {1, 1, 0}},
                      FrameCase{"list, plain, still", 5, {0, 0, 0}},
                      FrameCase{"immediate, plain, spinning", 0, {0, 0, 1}},
                      FrameCase{"immediate, fog, spinning", 0, {1, 0, 1}},
                      FrameCase{"immediate, wireframe, spinning", 0, {0, 1, 1}},
                      FrameCase{"immediate, fog and wireframe, still", 0, {1, 1, 0}},
                      FrameCase{"immediate, plain, still", 0, {0, 0, 0}}),
    NamedByWhat());

TEST_F(RenderCalls, RotationStepStoresTheIncrementTimesTheOldRotation)
{
    SetUpScene();
    // An old rotation and an increment about axes that do not commute, so
    // that the order of the product shows.
    const std::array<double, 16> old = AxisAngleRotation(50.0, 0.0, 0.6, 0.8);
    for (int i = 0; i < 16; ++i) viewerState.modelRotation[i] = static_cast<float>(old[i]);
    viewerState.rotationAngle = 30.0f;
    viewerState.rotationAxis = {1.0f, 2.0f, 2.0f}; // not unit length: GL normalises it

    RenderOneFrame();

    const std::array<double, 16> increment = AxisAngleRotation(30.0, 1.0, 2.0, 2.0);
    double expected[16];
    Multiply(increment.data(), old.data(), expected);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(viewerState.modelRotation[i], expected[i], 1e-6) << i;
}

TEST_F(RenderCalls, RotationStepMakesTheReadBackOrthonormalBeforeStoringIt)
{
    SetUpScene();
    // A rotation grown 1 % too long in every column, and no increment: the
    // read-back is that matrix, and it is stored as the rotation it drifted from.
    const std::array<double, 16> rotation = AxisAngleRotation(70.0, 0.0, 1.0, 0.0);
    for (int i = 0; i < 16; ++i) {
        const double grown = i < 12 ? 1.01 * rotation[i] : rotation[i];
        viewerState.modelRotation[i] = static_cast<float>(grown);
    }
    viewerState.rotationAngle = 0.0f;

    const Calls calls = RenderOneFrame();

    for (int i = 0; i < 16; ++i) EXPECT_NEAR(viewerState.modelRotation[i], rotation[i], 3e-7) << i;
    // The drawing uses the stored rotation: the frame's second glMultMatrixf.
    std::vector<GlCall> products;
    for (const GlCall& call : calls)
        if (call.name == "glMultMatrixf") products.push_back(call);
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[1], MultMatrix(viewerState.modelRotation));
}

TEST_F(RenderCalls, WithoutRotationTheFrameLeavesModelRotationAsItWas)
{
    SetUpScene();
    const float held[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) viewerState.modelRotation[i] = held[i];
    viewerState.rotationActive = 0;
    for (int frame = 0; frame < 3; ++frame) {
        RenderOneFrame();
        for (int i = 0; i < 16; ++i) EXPECT_EQ(viewerState.modelRotation[i], held[i]) << i;
    }
}

TEST_F(RenderCalls, FrameLeavesTheMatricesAsItFoundThem)
{
    SetUpScene();
    const GlMatrix projection = RecordedMatrix(GL_PROJECTION);
    viewerState.rotationAngle = 33.0f;
    viewerState.rotationAxis = {0.3f, -0.2f, 0.9f};
    for (int frame = 0; frame < 3; ++frame) {
        RenderOneFrame();
        EXPECT_EQ(RecordedMatrixMode(), GLenum(GL_MODELVIEW));
        EXPECT_EQ(RecordedMatrixStackDepth(GL_MODELVIEW), 1);
        EXPECT_EQ(RecordedMatrix(GL_MODELVIEW), GlMatrix(std::to_array(identity)));
        EXPECT_EQ(RecordedMatrix(GL_PROJECTION), projection);
    }
}

TEST_F(RenderCalls, MaterialReadsTheDiffuseColourOfTheStateAtEachCall)
{
    const float colours[][3] = {{0.6f, 0.6f, 0.6f}, {0.1f, 0.2f, 0.3f}};
    for (const auto& colour : colours) {
        for (int k = 0; k < 3; ++k) viewerState.materialDiffuse[k] = colour[k];
        ClearRecordedGlCalls();
        ApplyMaterial();
        EXPECT_EQ(RecordedGlCalls(), Material(colour[0], colour[1], colour[2]));
    }
}

TEST_F(RenderCalls, FrameAllocatesNothing)
{
    SetUpScene();
    SetGlCallRecording(false);
    for (const GLuint list : {0u, 4u})
        for (const FrameSettings& s : {FrameSettings{0, 0, 1}, FrameSettings{1, 1, 1}}) {
            viewerState.meshList = list;
            viewerState.fogEnabled = s.fogEnabled;
            viewerState.wireframeEnabled = s.wireframeEnabled;
            allocationCount = 0;
            countAllocations = true;
            RenderFrame();
            countAllocations = false;
            EXPECT_EQ(allocationCount, 0) << "list " << list;
        }
    // The counter does count: the same frame recorded allocates for its log.
    SetGlCallRecording(true);
    allocationCount = 0;
    countAllocations = true;
    RenderFrame();
    countAllocations = false;
    EXPECT_GT(allocationCount, 0);
}

} // namespace
