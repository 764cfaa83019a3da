/*
 * Writes the GLSL text of a vertex and a fragment shader for one ProgramKey, appending only the
 * lines its fields call for. Lighting is summed per vertex and passed on as colours, while
 * clipping and fog are decided per fragment from interpolated values. Varyings supplies the same
 * declarations to both shaders, which must agree to link. Normalized clears fields that do not
 * matter, so that Code gives one number to keys that draw alike.
 */
#include "platform/web/gl/shader_source.h"

namespace webgl_subset {

namespace {

bool Has(std::uint8_t mask, int i)
{
    // The shift binds tighter than the &: mask 5 has bits 0 and 2 set, so i = 2 gives true and i =
    // 1 false.
    return (mask >> i & 1) != 0;
}

std::string Index(int i)
{
    return "[" + std::to_string(i) + "]";
}

// What the fragment stage sees of the face: both sides' colours only where
// the back is lit on its own.
bool BackColor(const ProgramKey& key)
{
    return key.lighting && key.twoSided;
}

std::string Varyings(const ProgramKey& key)
{
    std::string s = "varying vec4 vFront;\n";
    if (BackColor(key)) s += "varying vec4 vBack;\n";
    for (int i = 0; i < 6; ++i) {
        if (Has(key.clipPlanes, i)) s += "varying float vClip" + std::to_string(i) + ";\n";
    }
    if (key.fog != FogKind::none) s += "varying vec2 vEyeDepth;\n";
    if (key.edges) s += "varying float vEdgeFront;\n";
    return s;
}

std::string Specular(const char* side, bool shininessZero, const std::string& nh)
{
    // VertexSource does not declare the shininess uniform in this case, so the expression must not
    // name it. Otherwise max keeps the base from going negative, where GLSL leaves pow undefined.
    if (shininessZero) return "1.0";
    return std::string("pow(max(") + nh + ", 0.0), u" + side + "Shininess)";
}

std::string Lighting(const ProgramKey& key)
{
    std::string s = "    vec3 n = uNormalMatrix * aNormal;\n";
    // Only positional lights use the point, so it is left out when there are none.
    if (key.positional != 0) s += "    vec3 eyePoint = eye.xyz / eye.w;\n";
    s += "    vec3 front = uFrontBase.rgb;\n";
    if (key.twoSided) s += "    vec3 back = uBackBase.rgb;\n";
    s += "    vec3 l;\n    vec3 h;\n    float nl;\n    float nh;\n";
    for (int i = 0; i < 8; ++i) {
        if (!Has(key.lights, i)) continue;
        const std::string at = Index(i);
        if (Has(key.positional, i)) {
            // The direction to a positional light differs at each vertex, so l and h are worked
            // out here. Adding (0, 0, 1) takes the viewer as infinitely far along +z in eye space.
            s += "    l = normalize(uLightVector" + at + " - eyePoint);\n";
            s += "    h = normalize(l + vec3(0.0, 0.0, 1.0));\n";
        } else {
            // Used as they are, so both uniforms must already be of unit length. Without a light
            // position, the half vector is the same for each vertex and need not be computed here.
            s += "    l = uLightVector" + at + ";\n";
            s += "    h = uLightHalf" + at + ";\n";
        }
        s += "    nl = dot(n, l);\n    nh = dot(n, h);\n";
        // The specular term is inside the test too, so a side turned away from the light gets no
        // highlight from it.
        s += "    if (nl > 0.0) {\n";
        s += "        front += nl * uFrontDiffuse" + at + " + " +
             Specular("Front", key.frontShininessZero, "nh") + " * uFrontSpecular" + at + ";\n";
        // No newline yet: the two-sided branch goes on with an else on the same line.
        s += "    }";
        if (key.twoSided) {
            s += " else if (nl < 0.0) {\n";
            // nl is negative here, so subtracting adds light: nl = -0.5 adds half the diffuse
            // colour. Likewise -nh is the dot product with the reversed normal.
            s += "        back -= nl * uBackDiffuse" + at + ";\n";
            s += "        back += " + Specular("Back", key.backShininessZero, "-nh") +
                 " * uBackSpecular" + at + ";\n";
            s += "    }";
        }
        s += "\n";
    }
    // Clamped at the vertex, before interpolation, as GL does. Alpha comes from the base colour
    // alone; the lights do not add to it.
    s += "    vFront = vec4(clamp(front, 0.0, 1.0), uFrontBase.a);\n";
    if (key.twoSided) s += "    vBack = vec4(clamp(back, 0.0, 1.0), uBackBase.a);\n";
    return s;
}

} // namespace

std::uint32_t ProgramKey::Code() const
{
    std::uint32_t code = 0;
    // Shifts the earlier fields up and puts the new one in the low bits, so a value must fit its
    // width or it would run into its neighbour. backLines ends up in bit 0, fog in bits 3 and 4,
    // and lighting in bit 30. A new field needs its own put, and one bit is left.
    auto put = [&code](std::uint32_t value, int bits) { code = code << bits | value; };
    put(lighting, 1);
    put(lights, 8);
    put(positional, 8);
    put(twoSided, 1);
    put(frontShininessZero, 1);
    put(backShininessZero, 1);
    put(clipPlanes, 6);
    put((std::uint32_t)fog, 2);
    put(edges, 1);
    put(frontLines, 1);
    put(backLines, 1);
    return code; // 31 bits
}

ProgramKey Normalized(ProgramKey key)
{
    key.clipPlanes &= 0x3f;
    if (!key.lighting || key.lights == 0) {
        const bool lighting = key.lighting;
        key.lights = key.positional = 0;
        key.frontShininessZero = key.backShininessZero = false;
        // With lighting on but no lights, two-sidedness still matters, as the front and back base
        // colours can differ. Shininess does not, since no specular term is written.
        key.twoSided = key.twoSided && lighting;
    }
    // Keeps positional a subset of lights: lights 3 with positional 6 leaves positional 2.
    // VertexSource relies on this when it compares the two.
    key.positional &= key.lights;
    if (!key.twoSided) key.backShininessZero = false;
    if (!key.edges) key.frontLines = key.backLines = false;
    return key;
}

const char* UniformName(Uniform uniform)
{
    // Indexed by the Uniform value, so the order must be that of the enum; a new uniform needs its
    // name at the same place.
    static const char* const names[uniformCount] = {
        "uModelView",     "uProjection",     "uModelViewProjection",
        "uNormalMatrix",  "uColor",          "uFrontBase",
        "uBackBase",      "uFrontShininess", "uBackShininess",
        "uLightVector",   "uLightHalf",      "uFrontDiffuse",
        "uFrontSpecular", "uBackDiffuse",    "uBackSpecular",
        "uClipPlane",     "uFogDensity",     "uFogStart",
        "uFogEnd",        "uFogColor",
    };
    return names[uniform];
}

std::string VertexSource(const ProgramKey& key)
{
    std::string s = "attribute vec3 aPosition;\n";
    // Lighting, clip planes and fog work on the eye-space position. Without them a single combined
    // matrix does, which saves a product per vertex.
    const bool eyeNeeded = key.lighting || key.clipPlanes != 0 || key.fog != FogKind::none;
    if (key.lighting) s += "attribute vec3 aNormal;\n";
    if (key.edges)
        s += "attribute vec3 aCornerA;\nattribute vec3 aCornerB;\nattribute vec3 aCornerC;\n";
    if (eyeNeeded) {
        s += "uniform mat4 uModelView;\nuniform mat4 uProjection;\n";
    } else {
        s += "uniform mat4 uModelViewProjection;\n";
    }
    // WindowCorner needs the combined matrix as well. Without eyeNeeded it is already declared
    // above, and a second declaration must not be added.
    if (key.edges && eyeNeeded) s += "uniform mat4 uModelViewProjection;\n";
    if (key.lighting) {
        s += "uniform mat3 uNormalMatrix;\nuniform vec4 uFrontBase;\n";
        if (key.lights != 0) {
            s += "uniform vec3 uLightVector[8];\nuniform vec3 uFrontDiffuse[8];\n"
                 "uniform vec3 uFrontSpecular[8];\n";
            // The masks differ only if some enabled light is directional, the one kind that reads
            // uLightHalf.
            if (key.lights != key.positional) s += "uniform vec3 uLightHalf[8];\n";
            if (!key.frontShininessZero) s += "uniform float uFrontShininess;\n";
        }
        if (key.twoSided) {
            s += "uniform vec4 uBackBase;\n";
            if (key.lights != 0) {
                s += "uniform vec3 uBackDiffuse[8];\nuniform vec3 uBackSpecular[8];\n";
                if (!key.backShininessZero) s += "uniform float uBackShininess;\n";
            }
        }
    } else {
        s += "uniform vec4 uColor;\n";
    }
    if (key.clipPlanes != 0) s += "uniform vec4 uClipPlane[6];\n";
    s += Varyings(key);
    if (key.edges) {
        s += "vec2 WindowCorner(vec3 corner)\n{\n"
             "    vec4 clip = uModelViewProjection * vec4(corner, 1.0);\n"
             "    return clip.xy / clip.w;\n}\n";
    }
    s += "void main()\n{\n";
    if (eyeNeeded) {
        s += "    vec4 eye = uModelView * vec4(aPosition, 1.0);\n"
             "    gl_Position = uProjection * eye;\n";
    } else {
        s += "    gl_Position = uModelViewProjection * vec4(aPosition, 1.0);\n";
    }
    if (key.lighting) {
        s += Lighting(key);
    } else {
        s += "    vFront = uColor;\n";
    }
    for (int i = 0; i < 6; ++i) {
        if (Has(key.clipPlanes, i)) {
            s += "    vClip" + std::to_string(i) + " = dot(uClipPlane" + Index(i) + ", eye);\n";
        }
    }
    // z and w are interpolated separately, and the fragment shader divides them.
    if (key.fog != FogKind::none) s += "    vEyeDepth = eye.zw;\n";
    if (key.edges) {
        // The side is the triangle's, from its corners' winding on the window.
        s += "    vec2 a = WindowCorner(aCornerA);\n"
             "    vec2 b = WindowCorner(aCornerB);\n"
             "    vec2 c = WindowCorner(aCornerC);\n"
             "    float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);\n"
             "    vEdgeFront = area > 0.0 ? 1.0 : 0.0;\n";
    }
    s += "}\n";
    return s;
}

std::string FragmentSource(const ProgramKey& key)
{
    std::string s = "precision highp float;\n";
    if (key.fog != FogKind::none) {
        s += key.fog == FogKind::linear ? "uniform float uFogStart;\nuniform float uFogEnd;\n"
                                        : "uniform float uFogDensity;\n";
        s += "uniform vec4 uFogColor;\n";
    }
    s += Varyings(key);
    s += "void main()\n{\n";
    for (int i = 0; i < 6; ++i) {
        if (Has(key.clipPlanes, i)) s += "    if (vClip" + std::to_string(i) + " < 0.0) discard;\n";
    }
    std::string front = "gl_FrontFacing";
    if (key.edges) {
        // gl_FrontFacing tells nothing of the triangle when lines are drawn, so the side comes
        // from the vertex shader. It is 0 or 1, and 0.5 leaves room for interpolation error.
        front = "vEdgeFront > 0.5";
        // A side that is not in line mode has its edges thrown away here.
        if (!key.frontLines) s += "    if (" + front + ") discard;\n";
        if (!key.backLines) s += "    if (!(" + front + ")) discard;\n";
    }
    if (BackColor(key)) {
        s += "    vec4 color = " + front + " ? vFront : vBack;\n";
    } else {
        s += "    vec4 color = vFront;\n";
    }
    switch (key.fog) {
    case FogKind::none:
        break;
    case FogKind::linear:
        // From start 10 to end 20, a depth of 15 gives f = 0.5.
        s += "    float z = abs(vEyeDepth.x / vEyeDepth.y);\n"
             "    float f = (uFogEnd - z) / (uFogEnd - uFogStart);\n";
        break;
    case FogKind::exp:
        s += "    float z = abs(vEyeDepth.x / vEyeDepth.y);\n"
             "    float f = exp(-uFogDensity * z);\n";
        break;
    case FogKind::exp2:
        s += "    float z = abs(vEyeDepth.x / vEyeDepth.y);\n"
             "    float dz = uFogDensity * z;\n"
             "    float f = exp(-dz * dz);\n";
        break;
    }
    if (key.fog != FogKind::none) {
        // f = 1 keeps the fragment's colour and f = 0 gives the fog colour. Only rgb is mixed, so
        // alpha stays as it was.
        s += "    color.rgb = mix(uFogColor.rgb, color.rgb, clamp(f, 0.0, 1.0));\n";
    }
    s += "    gl_FragColor = color;\n}\n";
    return s;
}

} // namespace webgl_subset
