// The record the program starts with: the values that make the model spin
// from the first frame, the fixed scene data, and zero everywhere else. Other
// tests take their starting point from initialViewerState, so its numbers are
// pinned here, once.
#include <gtest/gtest.h>

#include <cstring>

#include "state/viewer_state.h"

namespace {

TEST(InitialViewerState, SpinsAboutTheVerticalAxisFromTheFirstFrame)
{
    const ViewerState& s = initialViewerState;
    EXPECT_EQ(s.spinContinues, 1);
    EXPECT_EQ(s.rotationActive, 1);
    EXPECT_EQ(s.rotationAngle, -2.0f);
    EXPECT_EQ(s.rotationAxis.x, 0.0f);
    EXPECT_EQ(s.rotationAxis.y, 0.2f);
    EXPECT_EQ(s.rotationAxis.z, 0.0f);
}

TEST(InitialViewerState, FixedSceneData)
{
    const ViewerState& s = initialViewerState;
    const float diffuse[3] = {0.6f, 0.6f, 0.6f};
    const float lights[6][4] = {
        {-10.0f, 14.0f, 4.0f, 0.0f}, {5.0f, -6.0f, -2.0f, 0.0f}, {0.0f, -3.0f, 4.0f, 0.0f},
        {0.0f, -2.0f, -5.0f, 0.0f},  {0.0f, 0.0f, -8.0f, 0.0f},  {-20.0f, -10.0f, -2.0f, 0.0f},
    };
    const double clipPlane[4] = {0.0, 0.0, 1.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.materialDiffuse[i], diffuse[i]) << "diffuse " << i;
    }
    for (int light = 0; light < 6; ++light) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s.lightPositions[light][i], lights[light][i])
                << "GL_LIGHT" << light + 1 << " component " << i;
        }
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.clipPlaneEquation[i], clipPlane[i]) << "clip plane " << i;
    }
}

// Everything else starts at zero or null: a record with the seven non-zero
// fields cleared must be all zero bytes (padding included, as for a static).
TEST(InitialViewerState, EverythingElseStartsAtZero)
{
    ViewerState rest = initialViewerState;
    rest.spinContinues = 0;
    rest.rotationActive = 0;
    rest.rotationAngle = 0.0f;
    rest.rotationAxis = {};
    std::memset(rest.materialDiffuse, 0, sizeof rest.materialDiffuse);
    std::memset(rest.lightPositions, 0, sizeof rest.lightPositions);
    std::memset(rest.clipPlaneEquation, 0, sizeof rest.clipPlaneEquation);
    const ViewerState zero = {};
    EXPECT_EQ(rest.windowWidth, 0);
    EXPECT_EQ(rest.idleHandler, nullptr);
    EXPECT_EQ(rest.deviceContext, nullptr);
    EXPECT_EQ(rest.renderContext, nullptr);
    EXPECT_EQ(rest.colorPalette, nullptr);
    EXPECT_EQ(rest.meshList, 0u); // no list until a context compiles one
    EXPECT_EQ(std::memcmp(rest.modelRotation, zero.modelRotation, sizeof zero.modelRotation), 0);
    EXPECT_EQ(rest.windowHeight + rest.dragActive + rest.dragStartX + rest.dragStartY +
                  rest.fogEnabled + rest.wireframeEnabled,
              0);
    EXPECT_EQ(rest.lastSpherePoint.x, 0.0f);
    EXPECT_EQ(rest.lastSpherePoint.y, 0.0f);
    EXPECT_EQ(rest.lastSpherePoint.z, 0.0f);
}

// The program's own record holds these values before anything runs.
TEST(InitialViewerState, TheProgramsRecordStartsAsTheInitialOne)
{
    EXPECT_EQ(viewerState.spinContinues, initialViewerState.spinContinues);
    EXPECT_EQ(viewerState.rotationActive, initialViewerState.rotationActive);
    EXPECT_EQ(viewerState.rotationAngle, initialViewerState.rotationAngle);
    EXPECT_EQ(
        std::memcmp(&viewerState.rotationAxis, &initialViewerState.rotationAxis, sizeof(Vec3)), 0);
    EXPECT_EQ(std::memcmp(viewerState.lightPositions, initialViewerState.lightPositions,
                          sizeof viewerState.lightPositions),
              0);
    EXPECT_EQ(std::memcmp(viewerState.clipPlaneEquation, initialViewerState.clipPlaneEquation,
                          sizeof viewerState.clipPlaneEquation),
              0);
    EXPECT_EQ(viewerState.idleHandler, nullptr);
    EXPECT_EQ(viewerState.meshList, 0u);
}

} // namespace
