#include "state/viewer_state.h"

// The model spins from the first frame: the state a drag released in motion
// leaves behind, 2 degrees per frame about the view's vertical axis.
const ViewerState initialViewerState = {
    .windowWidth = 0,
    .windowHeight = 0,
    .deviceContext = nullptr,
    .renderContext = nullptr,
    .colorPalette = nullptr,
    .meshList = 0,
    .idleHandler = nullptr,
    .spinContinues = 1,
    .rotationAngle = -2.0f,
    .rotationAxis = {0.0f, 0.2f, 0.0f},
    .rotationActive = 1,
    .modelRotation = {},
    .dragActive = 0,
    .dragStartX = 0,
    .dragStartY = 0,
    .lastSpherePoint = {0.0f, 0.0f, 0.0f},
    .fogEnabled = 0,
    .wireframeEnabled = 0,
    .materialDiffuse = {0.6f, 0.6f, 0.6f},
    .lightPositions =
        {
            {-10.0f, 14.0f, 4.0f, 0.0f},
            {5.0f, -6.0f, -2.0f, 0.0f},
            {0.0f, -3.0f, 4.0f, 0.0f},
            {0.0f, -2.0f, -5.0f, 0.0f},
            {0.0f, 0.0f, -8.0f, 0.0f},
            {-20.0f, -10.0f, -2.0f, 0.0f},
        },
    .clipPlaneEquation = {0.0, 0.0, 1.0, 0.0},
};

ViewerState viewerState = initialViewerState;
