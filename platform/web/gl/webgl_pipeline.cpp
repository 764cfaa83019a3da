// The fixed-function pipeline as one WebGL 1 program: GL's lighting per
// vertex for both faces, the face's side chosen per fragment (per edge for
// polygon mode GL_LINE), user clip planes by discard in eye space, and fog per
// fragment from the eye-space depth, as Mesa computes them.
//
// Only emscripten_gl* calls here: the plain gl* names are the GL 1.1 entry
// points of this module.
#include <webgl/webgl1.h>

#include <cmath>
#include <vector>

#include "platform/standard_error.h"
#include "platform/web/gl/fixed_function.h"

namespace webgl_subset {
namespace {

// The products of light and material colours are the same for every vertex
// and come worked out, as Mesa works them out: per side, what does not depend
// on the normal (emission, the scene's and the lights' ambient), and each
// light's diffuse and specular. A directional light's direction and half
// vector come normalised. Each light lights the side its direction is on.
const char vertexShader[] = R"(
attribute vec3 aPosition;
attribute vec3 aNormal;
attribute vec3 aCornerA;
attribute vec3 aCornerB;
attribute vec3 aCornerC;
uniform mat4 uModelView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform bool uEdges;
uniform bool uLighting;
uniform bool uTwoSided;
uniform vec4 uColor;
uniform float uLightOn[8];
uniform vec4 uLightPosition[8];
uniform vec3 uLightHalf[8];
uniform vec3 uFrontDiffuse[8];
uniform vec3 uFrontSpecular[8];
uniform vec3 uBackDiffuse[8];
uniform vec3 uBackSpecular[8];
uniform vec4 uFrontBase;
uniform vec4 uBackBase;
uniform float uShininess[2];
varying vec4 vFront;
varying vec4 vBack;
varying vec4 vEye;
varying float vEdgeFront;

float Specular(float nh, float shininess)
{
    return shininess == 0.0 ? 1.0 : pow(max(nh, 0.0), shininess);
}

vec2 WindowCorner(vec3 corner)
{
    vec4 clip = uProjection * (uModelView * vec4(corner, 1.0));
    return clip.xy / clip.w;
}

void main()
{
    vEye = uModelView * vec4(aPosition, 1.0);
    gl_Position = uProjection * vEye;
    if (uLighting) {
        vec3 n = uNormalMatrix * aNormal;
        vec3 eye = vEye.xyz / vEye.w;
        vec3 front = uFrontBase.rgb;
        vec3 back = uBackBase.rgb;
        for (int i = 0; i < 8; ++i) {
            if (uLightOn[i] < 0.5) continue;
            vec4 p = uLightPosition[i];
            vec3 l = p.xyz;
            vec3 h = uLightHalf[i];
            if (p.w != 0.0) {
                l = normalize(p.xyz / p.w - eye);
                h = normalize(l + vec3(0.0, 0.0, 1.0));
            }
            float nl = dot(n, l);
            float nh = dot(n, h);
            if (nl > 0.0) {
                front += nl * uFrontDiffuse[i] + Specular(nh, uShininess[0]) * uFrontSpecular[i];
            } else if (nl < 0.0) {
                back -= nl * uBackDiffuse[i];
                back += Specular(-nh, uShininess[1]) * uBackSpecular[i];
            }
        }
        vFront = vec4(clamp(front, 0.0, 1.0), uFrontBase.a);
        vBack = uTwoSided ? vec4(clamp(back, 0.0, 1.0), uBackBase.a) : vFront;
    } else {
        vFront = uColor;
        vBack = uColor;
    }
    vEdgeFront = 1.0;
    if (uEdges) {
        vec2 a = WindowCorner(aCornerA);
        vec2 b = WindowCorner(aCornerB);
        vec2 c = WindowCorner(aCornerC);
        float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        vEdgeFront = area > 0.0 ? 1.0 : 0.0;
    }
}
)";

const char fragmentShader[] = R"(
precision highp float;
uniform bool uEdges;
uniform bool uFrontLines;
uniform bool uBackLines;
uniform float uClipOn[6];
uniform vec4 uClipPlane[6];
uniform bool uFog;
uniform int uFogMode;
uniform float uFogDensity;
uniform float uFogStart;
uniform float uFogEnd;
uniform vec4 uFogColor;
varying vec4 vFront;
varying vec4 vBack;
varying vec4 vEye;
varying float vEdgeFront;

void main()
{
    for (int i = 0; i < 6; ++i) {
        if (uClipOn[i] > 0.5 && dot(uClipPlane[i], vEye) < 0.0) discard;
    }
    bool front = uEdges ? vEdgeFront > 0.5 : gl_FrontFacing;
    if (uEdges && !(front ? uFrontLines : uBackLines)) discard;
    vec4 color = front ? vFront : vBack;
    if (uFog) {
        float z = abs(vEye.z / vEye.w);
        float f;
        if (uFogMode == 0) {
            f = (uFogEnd - z) / (uFogEnd - uFogStart);
        } else if (uFogMode == 1) {
            f = exp(-uFogDensity * z);
        } else {
            float dz = uFogDensity * z;
            f = exp(-dz * dz);
        }
        color.rgb = mix(uFogColor.rgb, color.rgb, clamp(f, 0.0, 1.0));
    }
    gl_FragColor = color;
}
)";

enum Attribute : GLuint { position, normal, cornerA, cornerB, cornerC };

struct Pipeline {
    GLuint program = 0;
    float lineWidthRange[2] = {1, 1};
};

Pipeline pipeline;

GLuint Compile(GLenum kind, const char* source)
{
    const GLuint shader = emscripten_glCreateShader(kind);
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

GLint Location(const char* name)
{
    return emscripten_glGetUniformLocation(pipeline.program, name);
}

void SetBool(const char* name, bool value)
{
    emscripten_glUniform1i(Location(name), value ? 1 : 0);
}

void LoadState(bool edges)
{
    const FixedFunctionState& s = State();
    const Matrix& modelView = s.modelView.back();
    emscripten_glUniformMatrix4fv(Location("uModelView"), 1, GL_FALSE, modelView.data());
    emscripten_glUniformMatrix4fv(Location("uProjection"), 1, GL_FALSE, s.projection.back().data());
    emscripten_glUniformMatrix3fv(Location("uNormalMatrix"), 1, GL_FALSE,
                                  NormalMatrix(modelView).data());
    SetBool("uEdges", edges);
    SetBool("uFrontLines", s.frontLines);
    SetBool("uBackLines", s.backLines);
    SetBool("uLighting", s.lighting);
    SetBool("uTwoSided", s.twoSided);
    emscripten_glUniform4fv(Location("uColor"), 1, s.currentColor);

    float on[lightCount];
    float position[lightCount][4];
    float half[lightCount][3];
    float diffuse[2][lightCount][3];
    float specular[2][lightCount][3];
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
        on[i] = light.enabled ? 1.0f : 0.0f;
        Vector4 p = light.eyePosition;
        float h[3] = {0, 0, 1};
        if (p[3] == 0) {
            // A direction: normalised once, with its half vector.
            const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            if (length > 0) {
                for (int k = 0; k < 3; ++k) p[k] /= length;
            }
            for (int k = 0; k < 3; ++k) h[k] = p[k] + (k == 2 ? 1.0f : 0.0f);
            const float halfLength = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
            if (halfLength > 0) {
                for (int k = 0; k < 3; ++k) h[k] /= halfLength;
            }
        }
        for (int k = 0; k < 4; ++k) position[i][k] = p[k];
        for (int k = 0; k < 3; ++k) half[i][k] = h[k];
        for (int side = 0; side < 2; ++side) {
            const Material& m = *sides[side];
            for (int k = 0; k < 3; ++k) {
                diffuse[side][i][k] = light.diffuse[k] * m.diffuse[k];
                specular[side][i][k] = light.specular[k] * m.specular[k];
                if (light.enabled) base[side][k] += light.ambient[k] * m.ambient[k];
            }
        }
    }
    emscripten_glUniform1fv(Location("uLightOn"), lightCount, on);
    emscripten_glUniform4fv(Location("uLightPosition"), lightCount, &position[0][0]);
    emscripten_glUniform3fv(Location("uLightHalf"), lightCount, &half[0][0]);
    emscripten_glUniform3fv(Location("uFrontDiffuse"), lightCount, &diffuse[0][0][0]);
    emscripten_glUniform3fv(Location("uFrontSpecular"), lightCount, &specular[0][0][0]);
    emscripten_glUniform3fv(Location("uBackDiffuse"), lightCount, &diffuse[1][0][0]);
    emscripten_glUniform3fv(Location("uBackSpecular"), lightCount, &specular[1][0][0]);
    emscripten_glUniform4fv(Location("uFrontBase"), 1, base[0]);
    emscripten_glUniform4fv(Location("uBackBase"), 1, base[1]);
    const float shininess[2] = {s.front.shininess, s.back.shininess};
    emscripten_glUniform1fv(Location("uShininess"), 2, shininess);

    float clipOn[clipPlaneCount];
    float clipPlane[clipPlaneCount][4];
    for (int i = 0; i < clipPlaneCount; ++i) {
        clipOn[i] = s.clipPlanes[i].enabled ? 1.0f : 0.0f;
        for (int k = 0; k < 4; ++k) clipPlane[i][k] = s.clipPlanes[i].eyePlane[k];
    }
    emscripten_glUniform1fv(Location("uClipOn"), clipPlaneCount, clipOn);
    emscripten_glUniform4fv(Location("uClipPlane"), clipPlaneCount, &clipPlane[0][0]);

    SetBool("uFog", s.fog);
    emscripten_glUniform1i(Location("uFogMode"), (int)s.fogMode);
    emscripten_glUniform1f(Location("uFogDensity"), s.fogDensity);
    emscripten_glUniform1f(Location("uFogStart"), s.fogStart);
    emscripten_glUniform1f(Location("uFogEnd"), s.fogEnd);
    emscripten_glUniform4fv(Location("uFogColor"), 1, s.fogColor.data());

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

// An edge vertex: position, normal, then its triangle's three corners.
constexpr int edgeFloats = 15;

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

} // namespace

void StartPipeline(int width, int height)
{
    pipeline = Pipeline{};
    pipeline.program = emscripten_glCreateProgram();
    emscripten_glAttachShader(pipeline.program, Compile(GL_VERTEX_SHADER, vertexShader));
    emscripten_glAttachShader(pipeline.program, Compile(GL_FRAGMENT_SHADER, fragmentShader));
    emscripten_glBindAttribLocation(pipeline.program, position, "aPosition");
    emscripten_glBindAttribLocation(pipeline.program, normal, "aNormal");
    emscripten_glBindAttribLocation(pipeline.program, cornerA, "aCornerA");
    emscripten_glBindAttribLocation(pipeline.program, cornerB, "aCornerB");
    emscripten_glBindAttribLocation(pipeline.program, cornerC, "aCornerC");
    emscripten_glLinkProgram(pipeline.program);
    GLint linked = 0;
    emscripten_glGetProgramiv(pipeline.program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = {};
        emscripten_glGetProgramInfoLog(pipeline.program, sizeof log, nullptr, log);
        SayOnStandardError("the GL pipeline's program: %s\n", log);
    }
    emscripten_glUseProgram(pipeline.program);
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
    if (pipeline.program != 0) emscripten_glDeleteProgram(pipeline.program);
    pipeline = Pipeline{};
}

TriangleBatch UploadBatch(const std::vector<Vertex>& vertices)
{
    TriangleBatch batch;
    const std::size_t triangles = vertices.size() / 3;
    if (triangles == 0) return batch;
    std::vector<float> edges;
    edges.reserve(triangles * 6 * edgeFloats);
    for (std::size_t t = 0; t < triangles; ++t) {
        const Vertex* corner = &vertices[3 * t];
        for (int e = 0; e < 3; ++e) {
            for (int end : {e, (e + 1) % 3}) {
                edges.insert(edges.end(), corner[end].position, corner[end].position + 3);
                edges.insert(edges.end(), corner[end].normal, corner[end].normal + 3);
                for (int k = 0; k < 3; ++k) {
                    edges.insert(edges.end(), corner[k].position, corner[k].position + 3);
                }
            }
        }
    }
    emscripten_glGenBuffers(1, &batch.faceBuffer);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, batch.faceBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, triangles * 3 * sizeof(Vertex), vertices.data(),
                            GL_STATIC_DRAW);
    batch.faceVertices = (int)(triangles * 3);
    emscripten_glGenBuffers(1, &batch.edgeBuffer);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, batch.edgeBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, edges.size() * sizeof(float), edges.data(),
                            GL_STATIC_DRAW);
    batch.edgeVertices = (int)(triangles * 6);
    return batch;
}

void DeleteBatch(TriangleBatch& batch)
{
    if (batch.faceBuffer != 0) emscripten_glDeleteBuffers(1, &batch.faceBuffer);
    if (batch.edgeBuffer != 0) emscripten_glDeleteBuffers(1, &batch.edgeBuffer);
    batch = TriangleBatch{};
}

void DrawBatch(const TriangleBatch& batch)
{
    if (batch.faceVertices == 0 || pipeline.program == 0) return;
    const FixedFunctionState& s = State();
    // Faces of a side drawn as lines are culled from the filled pass.
    if (!(s.frontLines && s.backLines)) {
        if (s.frontLines || s.backLines) {
            emscripten_glEnable(GL_CULL_FACE);
            emscripten_glCullFace(s.frontLines ? GL_FRONT : GL_BACK);
        }
        LoadState(false);
        BindFaces(batch.faceBuffer);
        emscripten_glDrawArrays(GL_TRIANGLES, 0, batch.faceVertices);
        emscripten_glDisable(GL_CULL_FACE);
    }
    if (s.frontLines || s.backLines) {
        LoadState(true);
        BindEdges(batch.edgeBuffer);
        emscripten_glDrawArrays(GL_LINES, 0, batch.edgeVertices);
    }
}

void DrawImmediate(const std::vector<Vertex>& vertices)
{
    TriangleBatch batch = UploadBatch(vertices);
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
