/*
 * Filters, cuts and outlines triangles held as flat vertex lists, three vertices to a triangle.
 * Each list function builds a new vector, leaves its input alone and skips an incomplete triangle
 * at the end. CutByPlane and TrianglesWithArea share the HasArea test, so neither passes on a
 * triangle with two equal corners.
 */
#include "platform/web/gl/triangle_geometry.h"

namespace webgl_subset {

namespace {

bool SamePosition(const Vertex& a, const Vertex& b)
{
    return a.position[0] == b.position[0] && a.position[1] == b.position[1] &&
           a.position[2] == b.position[2];
}

double Distance(const Vertex& v, const double plane[4])
{
    // Not divided by the length of the plane's normal: callers use only the sign and the ratio of
    // two results, which a positive scale does not change.
    return plane[0] * v.position[0] + plane[1] * v.position[1] + plane[2] * v.position[2] +
           plane[3];
}

// Where the plane meets a-b, with da > 0 > db or the reverse.
Vertex Crossing(const Vertex& a, double da, const Vertex& b, double db)
{
    // da = 1 and db = -3 give t = 0.25, a quarter of the way from a to b. The signs must differ,
    // or the divisor could be zero.
    const double t = da / (da - db);
    Vertex v;
    for (int k = 0; k < 3; ++k) {
        v.position[k] = (float)(a.position[k] + t * ((double)b.position[k] - a.position[k]));
        v.normal[k] = (float)(a.normal[k] + t * ((double)b.normal[k] - a.normal[k]));
    }
    return v;
}

void AddIfArea(std::vector<Vertex>& out, const Vertex& a, const Vertex& b, const Vertex& c)
{
    const Vertex corners[3] = {a, b, c};
    if (HasArea(corners)) out.insert(out.end(), corners, corners + 3);
}

} // namespace

bool HasArea(const Vertex* corners)
{
    // Tests only for corners at exactly equal positions; three different points on one line still
    // pass.
    return !SamePosition(corners[0], corners[1]) && !SamePosition(corners[1], corners[2]) &&
           !SamePosition(corners[2], corners[0]);
}

std::vector<Vertex> TrianglesWithArea(const std::vector<Vertex>& triangles)
{
    std::vector<Vertex> kept;
    kept.reserve(triangles.size());
    for (std::size_t t = 0; t + 3 <= triangles.size(); t += 3) {
        if (HasArea(&triangles[t])) kept.insert(kept.end(), &triangles[t], &triangles[t] + 3);
    }
    return kept;
}

std::vector<Vertex> CutByPlane(const std::vector<Vertex>& triangles, const double plane[4])
{
    std::vector<Vertex> kept;
    kept.reserve(triangles.size());
    for (std::size_t t = 0; t + 3 <= triangles.size(); t += 3) {
        const Vertex* corner = &triangles[t];
        double d[3];
        int inside = 0;
        for (int k = 0; k < 3; ++k) {
            d[k] = Distance(corner[k], plane);
            // A corner exactly on the plane counts as inside.
            inside += d[k] >= 0 ? 1 : 0;
        }
        if (inside == 3) {
            AddIfArea(kept, corner[0], corner[1], corner[2]);
            continue;
        }
        if (inside == 0) continue;
        // The polygon left of the triangle, walking its corners in order.
        Vertex polygon[4];
        int n = 0;
        for (int k = 0; k < 3; ++k) {
            const int next = (k + 1) % 3;
            // One corner inside gives 3 points and two give 4, which is the most polygon has to
            // hold. Walking in order keeps the winding.
            if (d[k] >= 0) polygon[n++] = corner[k];
            if ((d[k] >= 0) != (d[next] >= 0)) {
                polygon[n++] = Crossing(corner[k], d[k], corner[next], d[next]);
            }
        }
        // Splits the polygon into a fan: 4 points give (0, 1, 2) and (0, 2, 3). With distances 0,
        // -1, -1 the first crossing falls on the first corner, and AddIfArea drops the triangle.
        for (int k = 1; k + 1 < n; ++k) AddIfArea(kept, polygon[0], polygon[k], polygon[k + 1]);
    }
    return kept;
}

std::vector<float> EdgeLines(const std::vector<Vertex>& triangles)
{
    std::vector<float> edges;
    // Three edges of two ends make 6 line vertices per triangle, twice its 3 corners.
    edges.reserve(triangles.size() * 2 * edgeFloats);
    for (std::size_t t = 0; t + 3 <= triangles.size(); t += 3) {
        const Vertex* corner = &triangles[t];
        for (int e = 0; e < 3; ++e) {
            if (SamePosition(corner[e], corner[(e + 1) % 3])) continue;
            for (int end : {e, (e + 1) % 3}) {
                edges.insert(edges.end(), corner[end].position, corner[end].position + 3);
                edges.insert(edges.end(), corner[end].normal, corner[end].normal + 3);
                // Both ends carry the whole triangle, in its own order, for the shader to find the
                // winding. That makes 15 floats per end: 3 position, 3 normal and 9 corner values.
                for (int k = 0; k < 3; ++k) {
                    edges.insert(edges.end(), corner[k].position, corner[k].position + 3);
                }
            }
        }
    }
    return edges;
}

} // namespace webgl_subset
