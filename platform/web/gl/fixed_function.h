// The fixed-function state the GL 1.1 entry points keep, and what draws with
// it. One context at a time: the one made current last.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/web/gl/matrix.h"
#include "platform/web/gl/triangle_geometry.h"

namespace webgl_subset {

constexpr int lightCount = 8;
constexpr int clipPlaneCount = 6;

struct Light {
    bool enabled = false;
    Vector4 ambient = {0, 0, 0, 1};
    Vector4 diffuse = {0, 0, 0, 1};
    Vector4 specular = {0, 0, 0, 1};
    Vector4 eyePosition = {0, 0, 1, 0}; // taken through the model-view when set
};

struct Material {
    Vector4 ambient = {0.2f, 0.2f, 0.2f, 1};
    Vector4 diffuse = {0.8f, 0.8f, 0.8f, 1};
    Vector4 specular = {0, 0, 0, 1};
    Vector4 emission = {0, 0, 0, 1};
    float shininess = 0;
};

struct ClipPlane {
    bool enabled = false;
    Vector4 eyePlane = {0, 0, 0, 0}; // taken through the model-view's inverse when set
    // As given, and the model-view it was given under: drawn under the same
    // one, it cuts a list's triangles in their own coordinates.
    double equation[4] = {0, 0, 0, 0};
    Matrix setUnder = Identity();
};

enum class FogMode { linear, exp, exp2 };

// A list's triangles cut by the clip planes that were on, in a buffer.
struct CutTriangles {
    std::uint8_t planes = 0; // bit i: GL_CLIP_PLANEi
    double equations[6][4] = {};
    unsigned buffer = 0;
    int vertices = 0;
};

// A batch of triangles in WebGL buffers: the faces that have area, and the
// edges of all of them for polygon mode GL_LINE (EdgeLines), made when first
// drawn from the triangles the batch keeps.
struct TriangleBatch {
    std::vector<Vertex> triangles;
    bool inList = false;
    unsigned faceBuffer = 0;
    int faceVertices = 0;
    bool edgesMade = false;
    unsigned edgeBuffer = 0;
    int edgeVertices = 0;
    std::vector<CutTriangles> cuts; // the latest last
};

struct DisplayList {
    std::vector<std::function<void()>> commands;
    std::vector<TriangleBatch> batches; // owned; commands draw them
};

struct FixedFunctionState {
    int matrixMode = 0; // 0 model-view, 1 projection
    std::vector<Matrix> modelView{Identity()};
    std::vector<Matrix> projection{Identity()};

    bool lighting = false;
    bool twoSided = false;
    Vector4 sceneAmbient = {0.2f, 0.2f, 0.2f, 1};
    Light lights[lightCount];
    Material front;
    Material back;

    bool fog = false;
    FogMode fogMode = FogMode::exp;
    float fogDensity = 1;
    float fogStart = 0;
    float fogEnd = 1;
    Vector4 fogColor = {0, 0, 0, 0};

    ClipPlane clipPlanes[clipPlaneCount];
    bool depthTest = false;
    bool frontLines = false; // polygon mode GL_LINE for front faces
    bool backLines = false;  // and for back faces

    float currentNormal[3] = {0, 0, 1};
    float currentColor[4] = {1, 1, 1, 1};

    // Between glBegin and glEnd.
    bool inBegin = false;
    std::vector<Vertex> pending;

    // Display lists: names handed out, lists by name, the one being compiled.
    std::vector<DisplayList*> lists; // index name - 1; null: a name with no list
    unsigned compiling = 0;
    DisplayList* compiled = nullptr;
};

FixedFunctionState& State();

// The pipeline over WebGL (webgl_pipeline.cpp).
void StartPipeline(int width, int height);
void StopPipeline();
TriangleBatch UploadBatch(std::vector<Vertex> triangles, bool inList);
void DeleteBatch(TriangleBatch& batch);
void DrawBatch(TriangleBatch& batch);
// Draws glBegin/glEnd vertices given outside a display list.
void DrawImmediate(std::vector<Vertex> triangles);
void SetLineWidth(float width);
void Clear(unsigned mask);
void SetClearColor(float r, float g, float b, float a);
void Flush();

} // namespace webgl_subset
