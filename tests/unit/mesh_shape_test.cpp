// The built-in mesh against the shell it is meant to be: a tube of 200 rings
// of 19 points swept along a logarithmic helix about the y axis.

#include "model/mesh_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <set>
#include <vector>

namespace {

// With 200 rings there are 199 gaps between neighbouring rings, each tiled by 38 triangles, so
// faceCount is 199 * 38 = 7562. A segment below means one such gap.
constexpr int ringCount = 200;
constexpr int pointsPerRing = 19;
constexpr int facesPerSegment = 2 * pointsPerRing;
constexpr int faceCount = (ringCount - 1) * facesPerSegment;

// Sums and products run in double, so that the rounding of the test's own arithmetic stays far
// below the tolerances it checks the mesh's floats against.
struct Point {
    double x, y, z;
};

Point operator-(Point a, Point b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Point operator+(Point a, Point b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Point operator*(Point a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(Point a, Point b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Length(Point a)
{
    return std::sqrt(Dot(a, a));
}
Point Cross(Point a, Point b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Point ToPoint(const Vec3& v)
{
    return {v.x, v.y, v.z};
}

// The bit pattern gives positions an order to sort by in a set and an equality without tolerance:
// two points count as one only if their coordinates match bit for bit. The order says nothing
// about where points lie in space.
std::array<uint32_t, 3> Bits(const Vec3& v)
{
    std::array<uint32_t, 3> bits;
    std::memcpy(bits.data(), &v, sizeof bits);
    return bits;
}

// Corner k of face g, from its outer record.
Vec3 FaceCorner(int g, int k)
{
    // Each face takes four records in a row with the outer one first, so face 2 starts at record
    // 8.
    return meshVertices[meshTriangles[4 * g].vertexIndex[k]];
}

using PositionSet = std::set<std::array<uint32_t, 3>>;

// Segment 1, for example, covers faces 38 to 75. Corners that neighbouring faces share collapse in
// the set, which leaves the points of the segment's two rings.
PositionSet SegmentPositions(int segment)
{
    PositionSet positions;
    for (int g = segment * facesPerSegment; g < (segment + 1) * facesPerSegment; ++g) {
        for (int k = 0; k < 3; ++k) positions.insert(Bits(FaceCorner(g, k)));
    }
    return positions;
}

// The standard algorithm needs both inputs sorted the same way, which a set's iteration order
// provides.
PositionSet Intersection(const PositionSet& a, const PositionSet& b)
{
    PositionSet out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

// The order of the arguments matters: the result is what a has and b lacks.
PositionSet Difference(const PositionSet& a, const PositionSet& b)
{
    PositionSet out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

// The points stand in the order of their bit patterns, not in order around the ring, so entries
// next to each other in the vector need not be neighbours on the tube.
struct Ring {
    std::vector<Point> points;
    Point centre; // mean of the points
};

// The faces run segment by segment, so ring i is what segments i-1 and i have
// in common; the end rings are what their one segment does not share.
const std::vector<Ring>& RingsFromData()
{
    // Built on the first call and then shared by the tests that ask for it, so the returned
    // reference stays valid between them.
    static const std::vector<Ring> rings = [] {
        std::vector<PositionSet> segments;
        for (int s = 0; s < ringCount - 1; ++s) segments.push_back(SegmentPositions(s));
        std::vector<Ring> out(ringCount);
        for (int i = 0; i < ringCount; ++i) {
            PositionSet positions;
            if (i == 0) {
                // Segment 0 holds rings 0 and 1, segment 1 holds rings 1 and 2, so taking the
                // second from the first leaves ring 0.
                positions = Difference(segments[0], segments[1]);
            } else if (i == ringCount - 1) {
                positions = Difference(segments[i - 1], segments[i - 2]);
            } else {
                // For ring 5, segment 4 holds rings 4 and 5 and segment 5 holds rings 5 and 6, so
                // only ring 5 is in both.
                positions = Intersection(segments[i - 1], segments[i]);
            }
            Point sum = {0, 0, 0};
            for (const auto& bits : positions) {
                Vec3 v;
                std::memcpy(&v, bits.data(), sizeof v);
                out[i].points.push_back(ToPoint(v));
                sum = sum + ToPoint(v);
            }
            // An empty ring divides by 1 instead of 0 and gets the origin as its centre. The point
            // count in the ring test then reports it.
            out[i].centre = sum * (1.0 / std::max<std::size_t>(positions.size(), 1));
        }
        return out;
    }();
    return rings;
}

// The helix as described: each centre is the one before turned about y by
// 3150/199 degrees, its offset from (0, -22.5, 0) shrunk by e^(-0.045 phi).
const double turnPerRing = 3150.0 / 199.0 * std::numbers::pi / 180.0;
// Ring 0 gives 1. Ring 199 has turned 3150 degrees, about 54.98 radians, and gives e^(-2.474),
// about 0.084.
double Shrink(int ring)
{
    return std::exp(-0.045 * turnPerRing * ring);
}

// Computed straight from the ring number, so no error builds up from ring to ring. Ring 0 comes
// out at (5.854, 19.403, 0), since the 22.5 added to the offset cancels again.
Point DescribedCentre(int ring)
{
    const double a = turnPerRing * ring;
    const Point offset = {5.854, 19.403 + 22.5, 0.0};
    const Point turned = {offset.x * std::cos(a), offset.y, offset.x * std::sin(a)};
    return Point{0.0, -22.5, 0.0} + turned * Shrink(ring);
}

// The tube thins by the same factor as its distance from the fixed point, from 5.890 at ring 0 to
// about 0.496 at ring 199.
double DescribedRadius(int ring)
{
    return 5.890 * Shrink(ring);
}

// Nineteen distinct points on one circle, none with a neighbour closer than the side of a regular
// 19-gon, leave no room for uneven gaps. Radius, plane and nearest distance together therefore
// prove the shape without knowing the order of the points.
TEST(MeshShape, RingsAreRegular19GonsAlongTheHelix)
{
    const std::vector<Ring>& rings = RingsFromData();
    for (int i = 0; i < ringCount; ++i) {
        const Ring& ring = rings[i];
        ASSERT_EQ(ring.points.size(), 19u) << "ring " << i;
        const Point expected = DescribedCentre(i);
        EXPECT_LT(Length(ring.centre - expected), 1e-4) << "ring " << i;

        const double radius = DescribedRadius(i);
        // The chord between neighbouring corners: for ring 0, 2 * 5.890 * sin(180/19 degrees),
        // about 1.94.
        const double side = 2.0 * radius * std::sin(std::numbers::pi / pointsPerRing);
        // Perpendicular to the line through the neighbours' centres.
        const Point axis =
            DescribedCentre(std::min(i + 1, ringCount - 1)) - DescribedCentre(std::max(i - 1, 0));
        for (const Point& p : ring.points) {
            EXPECT_NEAR(Length(p - ring.centre), radius, 1e-4) << "ring " << i;
            // Dividing by the axis length turns the dot product into a distance from the ring's
            // plane, so the tolerance has the same unit as in the other checks.
            EXPECT_NEAR(Dot(p - ring.centre, axis) / Length(axis), 0.0, 1e-4) << "ring " << i;
            double nearest = 1e9;
            for (const Point& q : ring.points) {
                // Comparing addresses skips the point itself, whose distance of 0 would otherwise
                // win.
                if (&q != &p) nearest = std::min(nearest, Length(q - p));
            }
            EXPECT_NEAR(nearest, side, 1e-4) << "ring " << i;
        }
    }
}

// Checks the far end of the tube against plain numbers, independent of the helix formulas above.
// The centre's tolerance is half a unit of the second decimal.
TEST(MeshShape, ApexRingHasTheStatedCentreAndRadius)
{
    const Ring& apex = RingsFromData()[ringCount - 1];
    EXPECT_NEAR(apex.centre.x, 0.0, 0.005);
    EXPECT_NEAR(apex.centre.y, -18.97, 0.005);
    EXPECT_NEAR(apex.centre.z, -0.49, 0.005);
    for (const Point& p : apex.points) EXPECT_NEAR(Length(p - apex.centre), 0.496, 0.0005);
}

// The corners are compared in record order, so this also pins down which corner the face starts
// with and which way it is wound.
TEST(MeshShape, FirstFaceHasTheStatedCornersAndNormal)
{
    const Point expected[3] = {{10.72, 16.32, 2.41}, {10.22, 15.48, -0.48}, {11.22, 16.99, 0.20}};
    for (int k = 0; k < 3; ++k) {
        const Point corner = ToPoint(FaceCorner(0, k));
        EXPECT_NEAR(corner.x, expected[k].x, 0.01) << "corner " << k;
        EXPECT_NEAR(corner.y, expected[k].y, 0.01) << "corner " << k;
        EXPECT_NEAR(corner.z, expected[k].z, 0.01) << "corner " << k;
    }
    const Vec3 n = meshNormals[meshTriangles[0].normalIndex[0]];
    EXPECT_NEAR(n.x, 0.829, 0.01);
    EXPECT_NEAR(n.y, -0.559, 0.01);
    EXPECT_NEAR(n.z, 0.020, 0.01);
}

TEST(MeshShape, OuterNormalsAreUnitFaceNormalsPointingOutOfTheTube)
{
    const std::vector<Ring>& rings = RingsFromData();
    for (int g = 0; g < faceCount; ++g) {
        const Point a = ToPoint(FaceCorner(g, 0));
        const Point b = ToPoint(FaceCorner(g, 1));
        const Point c = ToPoint(FaceCorner(g, 2));
        const Point cross = Cross(b - a, c - a);
        // Scaled to length 1, which needs a face with some area: a flat one would divide by zero.
        const Point expected = cross * (1.0 / Length(cross));
        const Point n = ToPoint(meshNormals[meshTriangles[4 * g].normalIndex[0]]);

        ASSERT_NEAR(Length(n), 1.0, 1e-6) << "face " << g;
        ASSERT_NEAR(n.x, expected.x, 1e-4) << "face " << g;
        ASSERT_NEAR(n.y, expected.y, 1e-4) << "face " << g;
        ASSERT_NEAR(n.z, expected.z, 1e-4) << "face " << g;

        // Away from the nearest point of the centre line between the
        // segment's two rings.
        const int segment = g / facesPerSegment;
        const Point from = rings[segment].centre;
        const Point along = rings[segment + 1].centre - from;
        const Point centroid = (a + b + c) * (1.0 / 3.0);
        // Projects the face's centroid onto the line between the two centres, with 0 at the first
        // ring and 1 at the second. The clamp keeps the nearest point between them.
        const double t = std::clamp(Dot(centroid - from, along) / Dot(along, along), 0.0, 1.0);
        // The comparison with the cross product cannot catch a face turned inside out, because its
        // winding and its normal would flip together. This check against the centre line does.
        ASSERT_GT(Dot(n, centroid - (from + along * t)), 0.0) << "face " << g;
    }
}

TEST(MeshShape, FitsTheStatedExtents)
{
    Point low = {1e9, 1e9, 1e9}, high = {-1e9, -1e9, -1e9};
    double farthest = 0.0;
    for (const Vec3& v : meshVertices) {
        // The type is spelled out because low holds doubles and the vertex floats, from which
        // std::min could not deduce one type.
        low = {std::min<double>(low.x, v.x), std::min<double>(low.y, v.y),
               std::min<double>(low.z, v.z)};
        high = {std::max<double>(high.x, v.x), std::max<double>(high.y, v.y),
                std::max<double>(high.z, v.z)};
        farthest = std::max(farthest, Length(ToPoint(v)));
    }
    const struct {
        const char* what;
        double measured, stated;
    } cases[] = {
        {"x min", low.x, -10.18},
        {"x max", high.x, 11.65},
        {"y min", low.y, -19.44},
        {"y max", high.y, 25.00},
        {"z min", low.z, -9.45},
        {"z max", high.z, 10.86},
        {"farthest from origin", farthest, 25.87},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.measured, c.stated, 0.06) << c.what;
}

// The clip plane z = 0 contains the helix axis and cuts every turn.
TEST(MeshShape, PlaneZZeroSplitsTheFacesAsStated)
{
    // Each face lands in exactly one count, so the three add up to 7562, as do the stated figures.
    int kept = 0, removed = 0, crossing = 0;
    for (int g = 0; g < faceCount; ++g) {
        int above = 0, below = 0;
        // A corner exactly on the plane counts as above. The first face, with z near 2.41, -0.48
        // and 0.20, has two corners above and one below, so it is crossing.
        for (int k = 0; k < 3; ++k) (FaceCorner(g, k).z >= 0.0f ? above : below) += 1;
        if (below == 0) {
            ++kept;
        } else if (above == 0) {
            ++removed;
        } else {
            ++crossing;
        }
    }
    // Where the points sit within their rings is fitted to the first face
    // only, so these may be a few faces off the 3243 / 3085 / 1234 of the
    // shell being reproduced.
    EXPECT_NEAR(kept, 3243, 10);
    EXPECT_NEAR(removed, 3085, 10);
    EXPECT_NEAR(crossing, 1234, 10);
}

} // namespace
