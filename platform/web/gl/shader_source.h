// The fixed-function pipeline's GLSL ES 1.00 programs, one for each state
// that draws: what is off is not in the source, and the enabled lights and
// clip planes are written out one by one. A software rasteriser runs every
// branch of a program for every vertex and fragment, so a program that only
// holds what the state needs costs a fraction of one that switches by
// uniforms. Pure: no WebGL here, so it builds and is tested natively.
#pragma once

#include <cstdint>
#include <string>

namespace webgl_subset {

enum class FogKind : std::uint8_t { none, linear, exp, exp2 };

struct ProgramKey {
    bool lighting = false;
    std::uint8_t lights = 0;     // enabled lights, bit i for GL_LIGHTi
    std::uint8_t positional = 0; // of those, the ones with w != 0
    bool twoSided = false;
    bool frontShininessZero = false; // pow(x, 0) is not 1 at x = 0 in GLSL
    bool backShininessZero = false;
    std::uint8_t clipPlanes = 0; // cut by discard, bit i for GL_CLIP_PLANEi
    FogKind fog = FogKind::none;
    bool edges = false; // polygon mode GL_LINE's pass over the triangles' edges
    bool frontLines = false;
    bool backLines = false;

    // One number for the cache; equal keys give equal programs.
    std::uint32_t Code() const;
};

// The key with what the state makes irrelevant cleared, so that states that
// draw alike share a program.
ProgramKey Normalized(ProgramKey key);

std::string VertexSource(const ProgramKey& key);
std::string FragmentSource(const ProgramKey& key);

// Attribute names, bound to these locations.
enum Attribute : unsigned { position, normal, cornerA, cornerB, cornerC };

// Uniforms a program may hold; arrays have eight (lights) or six (planes)
// elements.
enum Uniform : unsigned {
    uModelView,
    uProjection,
    uModelViewProjection,
    uNormalMatrix,
    uColor,
    uFrontBase,
    uBackBase,
    uFrontShininess,
    uBackShininess,
    uLightVector, // a direction (normalised), or a point in eye space
    uLightHalf,
    uFrontDiffuse,
    uFrontSpecular,
    uBackDiffuse,
    uBackSpecular,
    uClipPlane,
    uFogDensity,
    uFogStart,
    uFogEnd,
    uFogColor,
    uniformCount
};

const char* UniformName(Uniform uniform);

} // namespace webgl_subset
