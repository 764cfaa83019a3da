// The fixed-function pipeline as one WebGL 1 program: GL's lighting per
// vertex for both faces, the face's side chosen per fragment (per edge for
// polygon mode GL_LINE), user clip planes by discard in eye space, and fog per
// fragment from the eye-space depth, as Mesa computes them.
//
// Only emscripten_gl* calls here: the plain gl* names are the GL 1.1 entry
// points of this module.
#include <webgl/webgl1.h>

#include <cstdio>
#include <vector>

#include "platform/web/gl/fixed_function.h"

namespace webgl_subset {
namespace {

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
uniform vec4 uSceneAmbient;
uniform float uLightOn[8];
uniform vec4 uLightAmbient[8];
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightSpecular[8];
uniform vec4 uLightPosition[8];
uniform vec4 uMaterial[10];
uniform float uShininess[2];
varying vec4 vFront;
varying vec4 vBack;
varying vec4 vEye;
varying float vEdgeFront;

vec4 Shade(vec3 n, vec3 eye, vec4 ma, vec4 md, vec4 ms, vec4 me, float shininess)
{
    vec3 c = me.rgb + ma.rgb * uSceneAmbient.rgb;
    for (int i = 0; i < 8; ++i) {
        if (uLightOn[i] < 0.5) continue;
        vec4 p = uLightPosition[i];
        vec3 l = p.w == 0.0 ? normalize(p.xyz) : normalize(p.xyz / p.w - eye);
        float nl = dot(n, l);
        c += ma.rgb * uLightAmbient[i].rgb;
        if (nl > 0.0) {
            c += nl * md.rgb * uLightDiffuse[i].rgb;
            float nh = max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0);
            float f = shininess == 0.0 ? 1.0 : pow(nh, shininess);
            c += f * ms.rgb * uLightSpecular[i].rgb;
        }
    }
    return vec4(clamp(c, 0.0, 1.0), clamp(md.a, 0.0, 1.0));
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
        vFront = Shade(n, eye, uMaterial[0], uMaterial[1], uMaterial[2], uMaterial[3],
                       uShininess[0]);
        vBack = uTwoSided ? Shade(-n, eye, uMaterial[5], uMaterial[6], uMaterial[7],
                                  uMaterial[8], uShininess[1])
                          : vFront;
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
        std::fprintf(stderr, "shell-viewer: the GL pipeline's shader: %s\n", log);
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
    emscripten_glUniform4fv(Location("uSceneAmbient"), 1, s.sceneAmbient.data());

    float on[lightCount];
    float ambient[lightCount][4], diffuse[lightCount][4], specular[lightCount][4];
    float position[lightCount][4];
    for (int i = 0; i < lightCount; ++i) {
        const Light& light = s.lights[i];
        on[i] = light.enabled ? 1.0f : 0.0f;
        for (int k = 0; k < 4; ++k) {
            ambient[i][k] = light.ambient[k];
            diffuse[i][k] = light.diffuse[k];
            specular[i][k] = light.specular[k];
            position[i][k] = light.eyePosition[k];
        }
    }
    emscripten_glUniform1fv(Location("uLightOn"), lightCount, on);
    emscripten_glUniform4fv(Location("uLightAmbient"), lightCount, &ambient[0][0]);
    emscripten_glUniform4fv(Location("uLightDiffuse"), lightCount, &diffuse[0][0]);
    emscripten_glUniform4fv(Location("uLightSpecular"), lightCount, &specular[0][0]);
    emscripten_glUniform4fv(Location("uLightPosition"), lightCount, &position[0][0]);

    float material[10][4];
    const Material* sides[2] = {&s.front, &s.back};
    for (int side = 0; side < 2; ++side) {
        const Vector4* parts[4] = {&sides[side]->ambient, &sides[side]->diffuse,
                                   &sides[side]->specular, &sides[side]->emission};
        for (int part = 0; part < 4; ++part) {
            for (int k = 0; k < 4; ++k) material[5 * side + part][k] = (*parts[part])[k];
        }
        for (int k = 0; k < 4; ++k) material[5 * side + 4][k] = 0;
    }
    emscripten_glUniform4fv(Location("uMaterial"), 10, &material[0][0]);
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
        std::fprintf(stderr, "shell-viewer: the GL pipeline's program: %s\n", log);
    }
    emscripten_glUseProgram(pipeline.program);
    emscripten_glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, pipeline.lineWidthRange);
    // GL's defaults where WebGL's differ: no dithering (Mesa's llvmpipe has
    // none), depth test GL_LESS.
    emscripten_glDisable(GL_DITHER);
    emscripten_glDepthFunc(GL_LESS);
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
