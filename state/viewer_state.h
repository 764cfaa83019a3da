// The one program-wide record of the viewer's run-time state.
#pragma once

#include "platform/platform.h"
#include "state/vec3.h"

typedef void (*IdleHandlerFunction)(void);

struct ViewerState {
    // Window and drawing surface.
    int windowWidth;
    int windowHeight;
    HDC deviceContext;
    HGLRC renderContext;
    HPALETTE colorPalette;
    // The mesh compiled into a display list of renderContext; 0: none, the
    // frames send the mesh themselves.
    GLuint meshList;

    // Redraw scheduling.
    // What the message loop runs whenever the queue is empty: IdleRender
    // while a frame is asked for, null otherwise.
    IdleHandlerFunction idleHandler;
    // 1: frames follow one another (the model spins on); 0: one frame per
    // request.
    int spinContinues;

    // Rotation and trackball.
    float rotationAngle;
    Vec3 rotationAxis;
    // 1: each frame turns the model by the increment (during a drag and while
    // it spins); 0: frames leave it where it is.
    int rotationActive;
    float modelRotation[16];
    int dragActive;
    int dragStartX;
    int dragStartY;
    Vec3 lastSpherePoint;

    // Display toggles.
    int fogEnabled;
    int wireframeEnabled;

    // Fixed scene data, never written.
    float materialDiffuse[3];
    float lightPositions[6][4];
    double clipPlaneEquation[4];
};

// Holds its initial values from program start; every part of the viewer
// reads and writes it directly.
extern ViewerState viewerState;

// The record exactly as the program starts with it; tests reset to this.
extern const ViewerState initialViewerState;
