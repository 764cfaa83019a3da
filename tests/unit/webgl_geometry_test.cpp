// What the web build's GL subset does to triangles on the CPU before WebGL
// draws them: triangles with no area left out of the filled buffer, the clip
// plane's cut, and the edges of polygon mode GL_LINE.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "platform/web/gl/triangle_geometry.h"

using webgl_subset::CutByPlane;
using webgl_subset::edgeFloats;
using webgl_subset::EdgeLines;
using webgl_subset::TrianglesWithArea;
using webgl_subset::Vertex;

namespace {

Vertex At(float x, float y, float z, float nx = 0, float ny = 0, float nz = 1)
{
    return {{x, y, z}, {nx, ny, nz}};
}

// The signed area vector of a triangle (twice its area, along its normal by
// the winding).
std::array<double, 3> Cross(const Vertex* t)
{
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = (double)t[1].position[k] - t[0].position[k];
        v[k] = (double)t[2].position[k] - t[0].position[k];
    }
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// The area of all triangles, signed along direction (their common normal).
double AreaAlong(const std::vector<Vertex>& triangles, const std::array<double, 3>& direction)
{
    double sum = 0;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        const auto c = Cross(&triangles[t]);
        sum += (c[0] * direction[0] + c[1] * direction[1] + c[2] * direction[2]) / 2;
    }
    return sum;
}

double Side(const Vertex& v, const double plane[4])
{
    return plane[0] * v.position[0] + plane[1] * v.position[1] + plane[2] * v.position[2] +
           plane[3];
}

TEST(TrianglesWithArea, LeavesOutExactlyTheTrianglesWithTwoEqualCorners)
{
    struct Case {
        const char* name;
        Vertex corners[3];
        bool kept;
    };
    const Case cases[] = {
        {"distinct", {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)}, true},
        {"first two equal", {At(1, 2, 3), At(1, 2, 3), At(0, 1, 0)}, false},
        {"last two equal", {At(0, 0, 0), At(1, 2, 3), At(1, 2, 3)}, false},
        {"first and last equal", {At(1, 2, 3), At(0, 1, 0), At(1, 2, 3)}, false},
        {"all equal", {At(4, 4, 4), At(4, 4, 4), At(4, 4, 4)}, false},
        // Collinear but distinct: a transform's rounding may give it pixels.
        {"collinear", {At(0, 0, 0), At(1, 1, 1), At(2, 2, 2)}, true},
        {"equal but for one coordinate", {At(1, 2, 3), At(1, 2, 3.0001f), At(0, 1, 0)}, true},
        {"equal positions, different normals",
         {At(1, 2, 3, 1, 0, 0), At(1, 2, 3, 0, 1, 0), At(0, 1, 0)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Between two triangles with area, so that order and neighbours show.
        std::vector<Vertex> in = {At(5, 0, 0), At(6, 0, 0), At(5, 1, 0)};
        in.insert(in.end(), c.corners, c.corners + 3);
        in.insert(in.end(), {At(7, 0, 0), At(8, 0, 0), At(7, 1, 0)});
        const std::vector<Vertex> out = TrianglesWithArea(in);
        ASSERT_EQ(out.size(), c.kept ? 9u : 6u);
        EXPECT_EQ(out.front().position[0], 5);
        EXPECT_EQ(out.back().position[0], 7);
        if (c.kept) {
            EXPECT_EQ(out[3].position[1], c.corners[0].position[1]);
        }
    }
}

TEST(CutByPlane, KeepsTheSideGlKeepsWithTheWindingAndTheArea)
{
    // A right triangle of area 2 in z = 0, counter-clockwise seen from +z.
    const std::vector<Vertex> triangle = {At(0, 0, 0), At(2, 0, 0), At(0, 2, 0)};
    struct Case {
        const char* name;
        double plane[4];
        std::size_t triangles;
        double area;
    };
    const Case cases[] = {
        {"all kept", {0, 0, 1, 1}, 1, 2.0},
        {"all cut away", {0, 0, 1, -1}, 0, 0.0},
        {"two corners kept", {-1, 0, 0, 1}, 2, 1.5},          // x <= 1
        {"one corner kept", {1, 0, 0, -1}, 1, 0.5},           // x >= 1
        {"through a corner", {1, -1, 0, 0}, 1, 1.0},          // x >= y
        {"an edge on the plane, kept", {0, 1, 0, 0}, 1, 2.0}, // y >= 0
        {"an edge on the plane, the rest cut away", {0, -1, 0, 0}, 0, 0.0},
        {"a corner on the plane, the rest cut away", {-1, -1, 0, 0}, 0, 0.0},
        {"in the plane", {0, 0, 1, 0}, 1, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Vertex> out = CutByPlane(triangle, c.plane);
        ASSERT_EQ(out.size(), 3 * c.triangles);
        for (std::size_t t = 0; t < out.size(); t += 3) {
            // Counter-clockwise still, and each a real triangle.
            EXPECT_GT(Cross(&out[t])[2], 0);
        }
        EXPECT_NEAR(AreaAlong(out, {0, 0, 1}), c.area, 1e-6);
        for (const Vertex& v : out) {
            EXPECT_GE(Side(v, c.plane), -1e-6);
            EXPECT_EQ(v.position[2], 0);
        }
    }
}

TEST(CutByPlane, TheTwoSidesMakeUpEachTriangleWithNormalsInterpolated)
{
    std::mt19937 random(20261218);
    std::uniform_real_distribution<float> coordinate(-10, 10);
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        std::vector<Vertex> triangle;
        for (int k = 0; k < 3; ++k) {
            triangle.push_back(
                At(coordinate(random), coordinate(random), coordinate(random), (float)k, 1, 0));
        }
        const double plane[4] = {coordinate(random), coordinate(random), coordinate(random),
                                 coordinate(random)};
        const double opposite[4] = {-plane[0], -plane[1], -plane[2], -plane[3]};
        const auto direction = Cross(triangle.data());
        const double whole = AreaAlong(triangle, direction);
        const std::vector<Vertex> kept = CutByPlane(triangle, plane);
        const std::vector<Vertex> away = CutByPlane(triangle, opposite);
        EXPECT_NEAR(AreaAlong(kept, direction) + AreaAlong(away, direction), whole,
                    1e-3 + 1e-5 * whole);
        for (const std::vector<Vertex>* part : {&kept, &away}) {
            for (std::size_t t = 0; t < part->size(); t += 3) {
                const auto c = Cross(&(*part)[t]);
                EXPECT_GE(c[0] * direction[0] + c[1] * direction[1] + c[2] * direction[2], 0);
            }
            // The normal's x is the corner's index, y is 1: interpolated as
            // the position, x stays in [0, 2] and y stays 1.
            for (const Vertex& v : *part) {
                EXPECT_GE(v.normal[0], -1e-5);
                EXPECT_LE(v.normal[0], 2 + 1e-5);
                EXPECT_FLOAT_EQ(v.normal[1], 1);
            }
        }
    }
}

TEST(CutByPlane, NormalOfANewCornerIsItsEdgesAtTheSamePlace)
{
    // The plane x >= 1 crosses 0-1 three quarters of the way from 0 to 1.
    const std::vector<Vertex> triangle = {At(4, 0, 0, 1, 0, 0), At(0, 0, 0, 0, 1, 0),
                                          At(4, 4, 0, 0, 0, 1)};
    const double plane[4] = {1, 0, 0, -1};
    const std::vector<Vertex> out = CutByPlane(triangle, plane);
    bool found = false;
    for (const Vertex& v : out) {
        if (v.position[0] == 1 && v.position[1] == 0) {
            found = true;
            EXPECT_FLOAT_EQ(v.normal[0], 0.25f);
            EXPECT_FLOAT_EQ(v.normal[1], 0.75f);
            EXPECT_FLOAT_EQ(v.normal[2], 0);
        }
    }
    EXPECT_TRUE(found);
}

TEST(EdgeLines, EachTrianglesEdgesWithItsCornersAndNoneOfLengthZero)
{
    const std::vector<Vertex> triangles = {
        At(0, 0, 0, 0, 0, 1), At(1, 0, 0, 0, 1, 0), At(0, 1, 0, 1, 0, 0), // three edges
        At(5, 5, 5),          At(5, 5, 5),          At(6, 5, 5), // two corners equal: two edges
        At(7, 7, 7),          At(7, 7, 7),          At(7, 7, 7), // one point: none
    };
    const std::vector<float> edges = EdgeLines(triangles);
    ASSERT_EQ(edges.size(), (3 + 2) * 2 * (std::size_t)edgeFloats);
    // The first triangle's edges in order: 0-1, 1-2, 2-0, each end with its
    // own normal and the triangle's corners.
    const int ends[6] = {0, 1, 1, 2, 2, 0};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const float* end = &edges[i * edgeFloats];
        const Vertex& corner = triangles[ends[i]];
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(end[k], corner.position[k]);
            EXPECT_EQ(end[3 + k], corner.normal[k]);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(end[6 + 3 * c + k], triangles[c].position[k]);
        }
    }
    // The second triangle's two edges both run between (5,5,5) and (6,5,5).
    for (int i = 6; i < 10; ++i) {
        const float x = edges[i * edgeFloats];
        EXPECT_TRUE(x == 5 || x == 6) << i;
        EXPECT_EQ(edges[i * edgeFloats + 6], 5); // the corners: the triangle's
        EXPECT_EQ(edges[i * edgeFloats + 12], 6);
    }
}

} // namespace
