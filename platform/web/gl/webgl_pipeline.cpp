// The fixed-function pipeline over WebGL 1: a program for each state that
// draws (shader_source.h), made when the state first draws and kept by its
// key. GL's lighting per vertex for both faces, the face's side chosen per
// fragment (per edge for polygon mode GL_LINE), user clip planes as a cut of
// a list's triangles where that is exact and by discard in eye space
// elsewhere, and fog per fragment from the eye-space depth, as Mesa computes
// them.
//
// Only emscripten_gl* calls here: the plain gl* names are the GL 1.1 entry
// points of this module.
#include <webgl/webgl1.h>

#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/standard_error.h"
#include "platform/web/gl/fixed_function.h"
#include "platform/web/gl/shader_source.h"

namespace webgl_subset {
namespace {

struct Program {
    GLuint program = 0;
    GLint locations[uniformCount] = {};
};

struct Pipeline {
    std::unordered_map<std::uint32_t, Program> programs;
    std::uint32_t current = ~0u;
    float lineWidthRange[2] = {1, 1};
    bool started = false;
};

Pipeline pipeline;

GLuint Compile(GLenum kind, const std::string& text)
{
    const GLuint shader = emscripten_glCreateShader(kind);
    const char* source = text.c_str();
    emscripten_glShaderSource(shader, 1, &source, nullptr);
    emscripten_glCompileShader(shader);
    GLint compiled = 0;
    emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        char log[1024] = {};
        emscripten_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        SayOnStandardError("the GL pipeline's shader: %s\n", log);
    }
    return shader;
}

Program Link(const ProgramKey& key)
{
    Program made;
    made.program = emscripten_glCreateProgram();
    const GLuint shaders[2] = {Compile(GL_VERTEX_SHADER, VertexSource(key)),
                               Compile(GL_FRAGMENT_SHADER, FragmentSource(key))};
    for (GLuint shader : shaders) emscripten_glAttachShader(made.program, shader);
    emscripten_glBindAttribLocation(made.program, position, "aPosition");
    emscripten_glBindAttribLocation(made.program, normal, "aNormal");
    emscripten_glBindAttribLocation(made.program, cornerA, "aCornerA");
    emscripten_glBindAttribLocation(made.program, cornerB, "aCornerB");
    emscripten_glBindAttribLocation(made.program, cornerC, "aCornerC");
    emscripten_glLinkProgram(made.program);
    GLint linked = 0;
    emscripten_glGetProgramiv(made.program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = {};
        emscripten_glGetProgramInfoLog(made.program, sizeof log, nullptr, log);
        SayOnStandardError("the GL pipeline's program: %s\n", log);
    }
    for (GLuint shader : shaders) emscripten_glDeleteShader(shader);
    for (unsigned u = 0; u < uniformCount; ++u) {
        made.locations[u] = emscripten_glGetUniformLocation(made.program, UniformName((Uniform)u));
    }
    return made;
}

ProgramKey KeyFor(std::uint8_t clipPlanes, bool edges)
{
    const FixedFunctionState& s = State();
    ProgramKey key;
    key.lighting = s.lighting;
    for (int i = 0; i < lightCount; ++i) {
        if (!s.lights[i].enabled) continue;
        key.lights |= (std::uint8_t)(1u << i);
        if (s.lights[i].eyePosition[3] != 0) key.positional |= (std::uint8_t)(1u << i);
    }
    key.twoSided = s.twoSided;
    key.frontShininessZero = s.front.shininess == 0;
    key.backShininessZero = s.back.shininess == 0;
    key.clipPlanes = clipPlanes;
    if (s.fog) {
        key.fog = s.fogMode == FogMode::linear ? FogKind::linear
                  : s.fogMode == FogMode::exp  ? FogKind::exp
                                               : FogKind::exp2;
    }
    key.edges = edges;
    key.frontLines = s.frontLines;
    key.backLines = s.backLines;
    return Normalized(key);
}

// The key's program, made current, with the state of this moment loaded.
void UseProgram(const ProgramKey& key)
{
    const std::uint32_t code = key.Code();
    auto found = pipeline.programs.find(code);
    if (found == pipeline.programs.end()) found = pipeline.programs.emplace(code, Link(key)).first;
    const Program& program = found->second;
    if (pipeline.current != code) {
        emscripten_glUseProgram(program.program);
        pipeline.current = code;
    }
    const GLint* at = program.locations;

    const FixedFunctionState& s = State();
    const Matrix& modelView = s.modelView.back();
    const Matrix& projection = s.projection.back();
    if (at[uModelView] >= 0)
        emscripten_glUniformMatrix4fv(at[uModelView], 1, GL_FALSE, modelView.data());
    if (at[uProjection] >= 0)
        emscripten_glUniformMatrix4fv(at[uProjection], 1, GL_FALSE, projection.data());
    if (at[uModelViewProjection] >= 0) {
        emscripten_glUniformMatrix4fv(at[uModelViewProjection], 1, GL_FALSE,
                                      Multiply(projection, modelView).data());
    }
    if (at[uNormalMatrix] >= 0) {
        emscripten_glUniformMatrix3fv(at[uNormalMatrix], 1, GL_FALSE,
                                      NormalMatrix(modelView).data());
    }
    if (at[uColor] >= 0) emscripten_glUniform4fv(at[uColor], 1, s.currentColor);

    if (key.lighting) {
        // The products of light and material colours are the same for every
        // vertex and come worked out, as Mesa works them out: per side, what
        // does not depend on the normal (emission, the scene's and the lights'
        // ambient), and each light's diffuse and specular. A directional
        // light's direction and half vector come normalised.
        float vector[lightCount][3] = {};
        float half[lightCount][3] = {};
        float diffuse[2][lightCount][3] = {};
        float specular[2][lightCount][3] = {};
        float base[2][4];
        const Material* sides[2] = {&s.front, &s.back};
        for (int side = 0; side < 2; ++side) {
            const Material& m = *sides[side];
            for (int k = 0; k < 3; ++k) {
                base[side][k] = m.emission[k] + m.ambient[k] * s.sceneAmbient[k];
            }
            base[side][3] = m.diffuse[3] < 0 ? 0 : (m.diffuse[3] > 1 ? 1 : m.diffuse[3]);
        }
        for (int i = 0; i < lightCount; ++i) {
            const Light& light = s.lights[i];
            if (!light.enabled) continue;
            Vector4 p = light.eyePosition;
            if (p[3] == 0) {
                const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                if (length > 0) {
                    for (int k = 0; k < 3; ++k) p[k] /= length;
                }
                float h[3] = {p[0], p[1], p[2] + 1.0f};
                const float halfLength = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
                if (halfLength > 0) {
                    for (int k = 0; k < 3; ++k) h[k] /= halfLength;
                }
                for (int k = 0; k < 3; ++k) half[i][k] = h[k];
            } else {
                for (int k = 0; k < 3; ++k) p[k] /= p[3];
            }
            for (int k = 0; k < 3; ++k) vector[i][k] = p[k];
            for (int side = 0; side < 2; ++side) {
                const Material& m = *sides[side];
                for (int k = 0; k < 3; ++k) {
                    diffuse[side][i][k] = light.diffuse[k] * m.diffuse[k];
                    specular[side][i][k] = light.specular[k] * m.specular[k];
                    base[side][k] += light.ambient[k] * m.ambient[k];
                }
            }
        }
        auto vec3s = [&](Uniform u, const float(*values)[3]) {
            if (at[u] >= 0) emscripten_glUniform3fv(at[u], lightCount, &values[0][0]);
        };
        vec3s(uLightVector, vector);
        vec3s(uLightHalf, half);
        vec3s(uFrontDiffuse, diffuse[0]);
        vec3s(uFrontSpecular, specular[0]);
        vec3s(uBackDiffuse, diffuse[1]);
        vec3s(uBackSpecular, specular[1]);
        if (at[uFrontBase] >= 0) emscripten_glUniform4fv(at[uFrontBase], 1, base[0]);
        if (at[uBackBase] >= 0) emscripten_glUniform4fv(at[uBackBase], 1, base[1]);
        if (at[uFrontShininess] >= 0)
            emscripten_glUniform1f(at[uFrontShininess], s.front.shininess);
        if (at[uBackShininess] >= 0) emscripten_glUniform1f(at[uBackShininess], s.back.shininess);
    }

    if (key.clipPlanes != 0) {
        float planes[clipPlaneCount][4];
        for (int i = 0; i < clipPlaneCount; ++i) {
            for (int k = 0; k < 4; ++k) planes[i][k] = s.clipPlanes[i].eyePlane[k];
        }
        emscripten_glUniform4fv(at[uClipPlane], clipPlaneCount, &planes[0][0]);
    }
    if (key.fog != FogKind::none) {
        if (at[uFogDensity] >= 0) emscripten_glUniform1f(at[uFogDensity], s.fogDensity);
        if (at[uFogStart] >= 0) emscripten_glUniform1f(at[uFogStart], s.fogStart);
        if (at[uFogEnd] >= 0) emscripten_glUniform1f(at[uFogEnd], s.fogEnd);
        emscripten_glUniform4fv(at[uFogColor], 1, s.fogColor.data());
    }

    if (s.depthTest) {
        emscripten_glEnable(GL_DEPTH_TEST);
    } else {
        emscripten_glDisable(GL_DEPTH_TEST);
    }
}

void BindFaces(GLuint buffer)
{
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei stride = sizeof(Vertex);
    emscripten_glEnableVertexAttribArray(position);
    emscripten_glVertexAttribPointer(position, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
    emscripten_glEnableVertexAttribArray(normal);
    emscripten_glVertexAttribPointer(normal, 3, GL_FLOAT, GL_FALSE, stride,
                                     (void*)(3 * sizeof(float)));
    for (GLuint corner : {cornerA, cornerB, cornerC}) {
        emscripten_glDisableVertexAttribArray(corner);
    }
}

void BindEdges(GLuint buffer)
{
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei stride = edgeFloats * sizeof(float);
    const GLuint attributes[5] = {position, normal, cornerA, cornerB, cornerC};
    for (int i = 0; i < 5; ++i) {
        emscripten_glEnableVertexAttribArray(attributes[i]);
        emscripten_glVertexAttribPointer(attributes[i], 3, GL_FLOAT, GL_FALSE, stride,
                                         (void*)(3 * i * sizeof(float)));
    }
}

GLuint Buffer(const void* data, std::size_t bytes)
{
    GLuint buffer = 0;
    emscripten_glGenBuffers(1, &buffer);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, buffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_STATIC_DRAW);
    return buffer;
}

// Only polygon mode GL_LINE draws them: made by the first frame that does,
// rather than when the list is compiled (for this mesh, 10.9 MB made and
// sent that a filled frame never reads).
void MakeEdges(TriangleBatch& batch)
{
    if (batch.edgesMade) return;
    batch.edgesMade = true;
    const std::vector<float> edges = EdgeLines(batch.triangles);
    batch.edgeVertices = (int)(edges.size() / edgeFloats);
    if (batch.edgeVertices > 0)
        batch.edgeBuffer = Buffer(edges.data(), edges.size() * sizeof(float));
}

// A list's triangles cut by the enabled planes, as each was given: made once
// for the batch and those planes and kept (a few, the latest last).
const CutTriangles& CutFor(TriangleBatch& batch, std::uint8_t planes)
{
    const FixedFunctionState& s = State();
    CutTriangles wanted;
    wanted.planes = planes;
    for (int i = 0; i < clipPlaneCount; ++i) {
        if ((planes >> i & 1) == 0) continue;
        for (int k = 0; k < 4; ++k) wanted.equations[i][k] = s.clipPlanes[i].equation[k];
    }
    for (CutTriangles& cut : batch.cuts) {
        bool same = cut.planes == wanted.planes;
        for (int i = 0; same && i < clipPlaneCount; ++i) {
            for (int k = 0; k < 4; ++k)
                same = same && cut.equations[i][k] == wanted.equations[i][k];
        }
        if (same) return cut;
    }
    std::vector<Vertex> triangles = batch.triangles;
    for (int i = 0; i < clipPlaneCount; ++i) {
        if ((planes >> i & 1) != 0) triangles = CutByPlane(triangles, wanted.equations[i]);
    }
    wanted.vertices = (int)triangles.size();
    if (!triangles.empty())
        wanted.buffer = Buffer(triangles.data(), triangles.size() * sizeof(Vertex));
    constexpr std::size_t kept = 4;
    if (batch.cuts.size() >= kept) {
        if (batch.cuts.front().buffer != 0)
            emscripten_glDeleteBuffers(1, &batch.cuts.front().buffer);
        batch.cuts.erase(batch.cuts.begin());
    }
    batch.cuts.push_back(wanted);
    return batch.cuts.back();
}

} // namespace

void StartPipeline(int width, int height)
{
    pipeline = Pipeline{};
    pipeline.started = true;
    emscripten_glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, pipeline.lineWidthRange);
    // GL's defaults where WebGL's differ: no dithering (Mesa's llvmpipe has
    // none), depth test GL_LESS.
    emscripten_glDisable(GL_DITHER);
    emscripten_glDepthFunc(GL_LESS);
    emscripten_glViewport(0, 0, width, height);
}

void ResizeDrawable(int width, int height)
{
    emscripten_glViewport(0, 0, width, height);
}

void StopPipeline()
{
    for (auto& [code, program] : pipeline.programs) emscripten_glDeleteProgram(program.program);
    pipeline = Pipeline{};
}

TriangleBatch UploadBatch(std::vector<Vertex> triangles, bool inList)
{
    TriangleBatch batch;
    triangles.resize(triangles.size() - triangles.size() % 3);
    // Triangles with no area cost their vertices and draw nothing filled.
    const std::vector<Vertex> faces = TrianglesWithArea(triangles);
    batch.faceVertices = (int)faces.size();
    if (!faces.empty()) batch.faceBuffer = Buffer(faces.data(), faces.size() * sizeof(Vertex));
    batch.triangles = std::move(triangles);
    batch.inList = inList;
    return batch;
}

void DeleteBatch(TriangleBatch& batch)
{
    if (batch.faceBuffer != 0) emscripten_glDeleteBuffers(1, &batch.faceBuffer);
    if (batch.edgeBuffer != 0) emscripten_glDeleteBuffers(1, &batch.edgeBuffer);
    for (CutTriangles& cut : batch.cuts) {
        if (cut.buffer != 0) emscripten_glDeleteBuffers(1, &cut.buffer);
    }
    batch = TriangleBatch{};
}

void DrawBatch(TriangleBatch& batch)
{
    if (batch.triangles.empty() || !pipeline.started) return;
    const FixedFunctionState& s = State();
    // A plane given under the model-view the list's batch is drawn with cuts
    // its triangles on the CPU, once: the part it cuts away costs nothing
    // then. Otherwise, and for lines, fragments are discarded in eye space.
    std::uint8_t clipPlanes = 0;
    bool cut = batch.inList;
    for (int i = 0; i < clipPlaneCount; ++i) {
        if (!s.clipPlanes[i].enabled) continue;
        clipPlanes |= (std::uint8_t)(1u << i);
        cut = cut && s.clipPlanes[i].setUnder == s.modelView.back();
    }
    cut = cut && clipPlanes != 0;
    // Faces of a side drawn as lines are culled from the filled pass.
    if (!(s.frontLines && s.backLines)) {
        GLuint buffer = batch.faceBuffer;
        int vertices = batch.faceVertices;
        if (cut) {
            const CutTriangles& triangles = CutFor(batch, clipPlanes);
            buffer = triangles.buffer;
            vertices = triangles.vertices;
        }
        if (vertices > 0) {
            if (s.frontLines || s.backLines) {
                emscripten_glEnable(GL_CULL_FACE);
                emscripten_glCullFace(s.frontLines ? GL_FRONT : GL_BACK);
            }
            UseProgram(KeyFor(cut ? 0 : clipPlanes, false));
            BindFaces(buffer);
            emscripten_glDrawArrays(GL_TRIANGLES, 0, vertices);
            emscripten_glDisable(GL_CULL_FACE);
        }
    }
    if (s.frontLines || s.backLines) {
        MakeEdges(batch);
        if (batch.edgeVertices == 0) return;
        UseProgram(KeyFor(clipPlanes, true));
        BindEdges(batch.edgeBuffer);
        emscripten_glDrawArrays(GL_LINES, 0, batch.edgeVertices);
    }
}

void DrawImmediate(std::vector<Vertex> triangles)
{
    TriangleBatch batch = UploadBatch(std::move(triangles), false);
    DrawBatch(batch);
    DeleteBatch(batch);
}

void SetLineWidth(float width)
{
    // Aliased lines: the width rounded, at least one pixel.
    float rounded = width < 1.5f ? 1.0f : (float)(int)(width + 0.5f);
    if (rounded < pipeline.lineWidthRange[0]) rounded = pipeline.lineWidthRange[0];
    if (rounded > pipeline.lineWidthRange[1]) rounded = pipeline.lineWidthRange[1];
    emscripten_glLineWidth(rounded);
}

void Clear(unsigned mask)
{
    emscripten_glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

void SetClearColor(float r, float g, float b, float a)
{
    emscripten_glClearColor(r, g, b, a);
}

void Flush()
{
    emscripten_glFlush();
}

} // namespace webgl_subset
