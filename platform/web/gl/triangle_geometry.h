// What the pipeline does to a batch's triangles on the CPU, once, before
// WebGL sees them. Pure: no WebGL here, so it builds and is tested natively.
#pragma once

#include <vector>

namespace webgl_subset {

// One vertex as glVertex sends it: where it is and the current normal then.
struct Vertex {
    float position[3];
    float normal[3];
};

// A triangle with two equal corners covers no pixel under any transform,
// filled, yet polygon mode GL_LINE still draws its edges.
bool HasArea(const Vertex* corners);

// The triangles (three vertices each) that have area, in their order.
std::vector<Vertex> TrianglesWithArea(const std::vector<Vertex>& triangles);

// The triangles cut by a plane in their own coordinates, keeping the side
// where a*x + b*y + c*z + d >= 0, as GL's clip plane keeps it: a triangle
// that crosses it becomes one or two, their winding kept, new corners' normals
// interpolated as their positions. Triangles with no area are left out.
std::vector<Vertex> CutByPlane(const std::vector<Vertex>& triangles, const double plane[4]);

// Each triangle's three edges as GL_LINES for polygon mode GL_LINE, each end
// carrying its position, its normal and the triangle's three corners (from
// which the face's side is decided as for the filled face): 15 floats. An
// edge between equal corners draws nothing and is left out.
constexpr int edgeFloats = 15;
std::vector<float> EdgeLines(const std::vector<Vertex>& triangles);

} // namespace webgl_subset
