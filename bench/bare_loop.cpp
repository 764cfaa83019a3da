// The reference for the viewer's frame rate: the same scene drawn with the
// same GL calls (the viewer's own InitializeScene, RenderFrame and DrawMesh),
// straight on SDL2: no platform layer, no message queue, no idle handler.
// Each frame drains SDL's events, as any program must, draws and swaps.
//
// Built three times: in immediate mode (RenderFrame sending DrawMesh's stream
// every frame, as the viewer did before it kept the mesh in a display list);
// with the mesh compiled once into a display list by the viewer's own
// CompileMeshList (BARE_LOOP_DISPLAY_LIST), as the viewer draws now; and, for
// comparison, with DrawMesh replaced by one glDrawArrays over client arrays of
// the same triangles (BARE_LOOP_VERTEX_ARRAYS).
//
// Runs until it gets SDL_QUIT (SIGTERM, or the window's close button).
//
// With BARE_LOOP_STARTUP_BOX set it first shows a message box captioned with
// that value, carrying the text in BARE_LOOP_STARTUP_TEXT (bench.py gives the
// viewer's own, from the harness, so that the box has the same size), and
// opens its window only once the box is dismissed: the reference for the
// viewer's start-up, timed from the same key on the same kind of box.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "model/mesh_model.h"
#include "render/frame_rendering.h"
#include "render/scene_setup.h"
#include "state/viewer_state.h"

static SDL_Window* window;

// RenderFrame ends with SwapBuffers on the viewer's device context; here there
// is only one window to swap.
BOOL WINAPI SwapBuffers(HDC)
{
    SDL_GL_SwapWindow(window);
    return TRUE;
}

#ifdef BARE_LOOP_VERTEX_ARRAYS
static std::vector<Vec3> arrayVertices;
static std::vector<Vec3> arrayNormals;

static void BuildArrays(void)
{
    for (int i = 0; i < embeddedMesh.triangleCount; ++i) {
        const MeshTriangle& triangle = embeddedMesh.triangles[i];
        for (int k = 0; k < 3; ++k) {
            arrayVertices.push_back(embeddedMesh.vertices[triangle.vertexIndex[k]]);
            arrayNormals.push_back(embeddedMesh.normals[triangle.normalIndex[k]]);
        }
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vec3), arrayVertices.data());
    glNormalPointer(GL_FLOAT, sizeof(Vec3), arrayNormals.data());
}

void DrawMesh(void)
{
    glLineWidth(0.5f);
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)arrayVertices.size());
}
#endif

int main()
{
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_loop: %s\n", SDL_GetError());
        return 1;
    }
    // OpenGL and its driver are loaded before any box, as the viewer's layer
    // does: then neither side's start-up after the box pays for that.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        std::fprintf(stderr, "bare_loop: %s\n", SDL_GetError());
        return 1;
    }
    const char* caption = std::getenv("BARE_LOOP_STARTUP_BOX");
    const char* text = std::getenv("BARE_LOOP_STARTUP_TEXT");
    if (caption != nullptr &&
        SDL_ShowSimpleMessageBox(0, caption, text != nullptr ? text : "", nullptr) != 0) {
        std::fprintf(stderr, "bare_loop: %s\n", SDL_GetError());
        return 1;
    }

    // What the viewer's pixel format asks for: 8 colour bits, 16 depth bits,
    // double-buffered, an OpenGL 1.1 compatibility context.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 3);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 3);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 2);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);

    // The viewer's window: four fifths of the screen height, square, at (50, 50)
    // unless BARE_LOOP_X moves it sideways (to run beside the viewer, unobscured).
    const char* x = std::getenv("BARE_LOOP_X");
    const int left = x != nullptr ? std::atoi(x) : 50;
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(0, &screen) != 0) {
        std::fprintf(stderr, "bare_loop: %s\n", SDL_GetError());
        return 1;
    }
    const int side = (int)(0.8 * screen.h);
    window =
        SDL_CreateWindow("bare loop", left, 50, side, side, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        std::fprintf(stderr, "bare_loop: %s\n", SDL_GetError());
        return 1;
    }

    viewerState.windowWidth = side;
    viewerState.windowHeight = side;
    InitializeScene();
#ifdef BARE_LOOP_DISPLAY_LIST
    CompileMeshList();
#endif
#ifdef BARE_LOOP_VERTEX_ARRAYS
    BuildArrays();
#endif

    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                SDL_GL_DeleteContext(context);
                SDL_DestroyWindow(window);
                SDL_Quit();
                return 0;
            }
        }
        RenderFrame();
    }
}
