#include "render/frame_rendering.h"

#include "model/draw_mesh_model.h"
#include "platform/platform.h"
#include "render/rotation_orthonormalize.h"
#include "state/viewer_state.h"

static const float fogOnBackground[4] = {0.5f, 0.25f, 0.25f, 1.0f};
static const float fogOffBackground[4] = {0.4f, 0.0f, 0.5f, 1.0f};

static const float materialAmbient[4] = {0.05f, 0.05f, 0.05f, 1.0f};
static const float materialSpecular[4] = {0.23f, 0.23f, 0.25f, 1.0f};
static const float materialDiffuseAlpha = 0.6f;
static const float materialShininess = 40.0f;

void ApplyMaterial(void)
{
    const float diffuse[4] = {viewerState.materialDiffuse[0], viewerState.materialDiffuse[1],
                              viewerState.materialDiffuse[2], materialDiffuseAlpha};
    const GLenum faces[2] = {GL_FRONT, GL_BACK};
    for (GLenum face : faces) {
        glMaterialfv(face, GL_AMBIENT, materialAmbient);
        glMaterialfv(face, GL_DIFFUSE, diffuse);
        glMaterialfv(face, GL_SPECULAR, materialSpecular);
        glMaterialf(face, GL_SHININESS, materialShininess);
    }
}

// modelRotation = R * modelRotation, with R the pending increment about an
// eye-space axis. The float product drifts from a rotation by up to a few
// parts in 10^8 per frame, which a viewer left spinning for days would show as
// a sheared, rescaled shell: the read-back is re-orthonormalised.
void ApplyRotationStep(void)
{
    glPushMatrix();
    glLoadIdentity();
    glRotatef(viewerState.rotationAngle, viewerState.rotationAxis.x, viewerState.rotationAxis.y,
              viewerState.rotationAxis.z);
    glMultMatrixf(viewerState.modelRotation);
    float product[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, product);
    OrthonormalizeRotation(product);
    for (int i = 0; i < 16; ++i) {
        viewerState.modelRotation[i] = product[i];
    }
    glPopMatrix();
}

// The mesh never changes, so the context keeps the very stream a frame would
// send (line width and one batch of triangles) and each frame only calls it:
// llvmpipe then draws about four times the frames for a third of the CPU.
void CompileMeshList(void)
{
    viewerState.meshList = glGenLists(1);
    if (viewerState.meshList == 0) {
        return;
    }
    glNewList(viewerState.meshList, GL_COMPILE);
    DrawMesh();
    glEndList();
}

void RenderFrame(void)
{
    const float* background = viewerState.fogEnabled != 0 ? fogOnBackground : fogOffBackground;
    glClearColor(background[0], background[1], background[2], background[3]);
    if (viewerState.fogEnabled != 0) {
        glEnable(GL_FOG);
    } else {
        glDisable(GL_FOG);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (viewerState.rotationActive == 1) {
        ApplyRotationStep();
    }

    if (viewerState.wireframeEnabled != 0) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }

    // Light positions under the identity model-view: fixed to the viewer.
    glEnable(GL_LIGHTING);
    glLightfv(GL_LIGHT1, GL_POSITION, viewerState.lightPositions[0]);
    glLightfv(GL_LIGHT2, GL_POSITION, viewerState.lightPositions[1]);
    glEnable(GL_LIGHT2);
    for (int i = 2; i < 6; ++i) {
        glLightfv(GL_LIGHT1 + i, GL_POSITION, viewerState.lightPositions[i]);
    }
    glEnable(GL_DEPTH_TEST);

    // The clip plane after the rotation: fixed in the model, turning with it.
    glPushMatrix();
    glMultMatrixf(viewerState.modelRotation);
    glClipPlane(GL_CLIP_PLANE0, viewerState.clipPlaneEquation);
    glEnable(GL_CLIP_PLANE0);
    ApplyMaterial();
    if (viewerState.meshList != 0) {
        glCallList(viewerState.meshList);
    } else {
        DrawMesh();
    }
    glPopMatrix();

    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);

    glFlush();
    SwapBuffers(viewerState.deviceContext);
}
