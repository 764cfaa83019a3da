#include "render/scene_setup.h"

#include <bit>
#include <cstdint>

#include "platform/platform.h"
#include "state/viewer_state.h"

// Not the float nearest 0.243 (0x3E78D4FE) but the one above it. The
// compiler's own bit cast where the library has no std::bit_cast
// (Emscripten 3.1.6's libc++).
#if defined(__cpp_lib_bit_cast)
static const float fogDensity = std::bit_cast<float>(UINT32_C(0x3E78D4FF));
#else
static const float fogDensity = __builtin_bit_cast(float, UINT32_C(0x3E78D4FF));
#endif
static const float fogColor[4] = {0.4f, 0.4f, 0.5f, 1.0f};

static const float light0Position[4] = {0.7f, 0.7f, 1.25f, 0.0f};

// Ambient, diffuse and specular of GL_LIGHT1 to GL_LIGHT6; light 0 keeps
// OpenGL's defaults.
static const float lightColors[6][3][4] = {
    {{0.35f, 0.35f, 0.65f, 1.0f}, {0.2f, 0.2f, 0.5f, 1.0f}, {0.2f, 0.2f, 0.65f, 1.0f}},
    {{0.65f, 0.75f, 0.45f, 1.0f}, {0.4f, 0.3f, 0.3f, 1.0f}, {0.65f, 0.85f, 0.85f, 1.0f}},
    {{0.65f, 0.65f, 0.35f, 1.0f}, {0.4f, 0.4f, 0.05f, 1.0f}, {0.65f, 0.65f, 0.85f, 1.0f}},
    {{0.55f, 0.55f, 0.55f, 1.0f}, {0.4f, 0.5f, 0.3f, 1.0f}, {0.2f, 0.7f, 0.35f, 1.0f}},
    {{0.05f, 0.6f, 0.05f, 1.0f}, {0.0f, 0.5f, 0.0f, 1.0f}, {0.05f, 0.6f, 0.08f, 1.0f}},
    {{0.4f, 0.4f, 0.4f, 1.0f}, {0.4f, 0.4f, 0.05f, 1.0f}, {0.65f, 0.55f, 0.55f, 1.0f}},
};

void ApplyProjection(void)
{
    const float aspect = (float)((double)viewerState.windowWidth / viewerState.windowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-30.0 * aspect, 30.0 * aspect, -30.0, 30.0, -40.0, 40.0);
    glMatrixMode(GL_MODELVIEW);
}

void InitializeScene(void)
{
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogf(GL_FOG_DENSITY, fogDensity);
    glFogfv(GL_FOG_COLOR, fogColor);

    ApplyProjection();

    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);

    // Under the identity model-view: the lights are fixed to the viewer.
    glLightfv(GL_LIGHT0, GL_POSITION, light0Position);
    glEnable(GL_LIGHT0);

    for (int i = 0; i < 6; ++i) {
        const GLenum light = GL_LIGHT1 + i;
        glLightfv(light, GL_POSITION, viewerState.lightPositions[i]);
        glLightfv(light, GL_AMBIENT, lightColors[i][0]);
        glLightfv(light, GL_DIFFUSE, lightColors[i][1]);
        glLightfv(light, GL_SPECULAR, lightColors[i][2]);
        if (light != GL_LIGHT2) { // the frame switches light 2 on
            glEnable(light);
        }
    }

    for (int i = 0; i < 16; ++i) {
        viewerState.modelRotation[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
}
