// The record layout of the built-in mesh, checked exactly.

#include "model/mesh_model.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace {

// 199 segments of 38 triangles make 7562 faces. At four records a face and three corners a record,
// that gives the 30248 records and 90744 vertex entries expected below.
constexpr int faceCount = 199 * 19 * 2;

std::array<uint32_t, 3> Bits(const Vec3& v)
{
    std::array<uint32_t, 3> bits;
    std::memcpy(bits.data(), &v, sizeof bits);
    return bits;
}

// Stricter than comparing floats: 0.0 and -0.0 are equal as numbers but differ here.
bool SameBits(const Vec3& a, const Vec3& b)
{
    return Bits(a) == Bits(b);
}

Vec3 Corner(const MeshTriangle& t, int k)
{
    return meshVertices[t.vertexIndex[k]];
}

TEST(MeshStructure, ModelDescribesTheArrays)
{
    EXPECT_EQ(std::size(meshTriangles), 30248u);
    EXPECT_EQ(std::size(meshVertices), 90744u);
    EXPECT_EQ(embeddedMesh.triangleCount, 30248);
    // These three compare addresses: the model must point at the arrays themselves, not at copies
    // with the same contents.
    EXPECT_EQ(embeddedMesh.triangles, meshTriangles);
    EXPECT_EQ(embeddedMesh.vertices, meshVertices);
    EXPECT_EQ(embeddedMesh.normals, meshNormals);
}

// Vertex entries are not shared between records: record 5 uses 15, 16 and 17. Since a record's
// three normal indices must agree, the other tests read only the first.
TEST(MeshStructure, EveryRecordUsesItsOwnThreeVertexEntriesAndOneNormal)
{
    const int normalCount = static_cast<int>(std::size(meshNormals));
    for (int i = 0; i < 30248; ++i) {
        const MeshTriangle& t = meshTriangles[i];
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(t.vertexIndex[k], 3 * i + k) << "record " << i;
            ASSERT_EQ(t.texCoordIndex[k], -1) << "record " << i;
            ASSERT_EQ(t.normalIndex[k], t.normalIndex[0]) << "record " << i;
        }
        // The other tests use this index as a subscript into meshNormals, so it has to lie within
        // the table.
        ASSERT_GE(t.normalIndex[0], 0) << "record " << i;
        ASSERT_LT(t.normalIndex[0], normalCount) << "record " << i;
    }
}

TEST(MeshStructure, EachFaceIsOuterDegenerateInnerDegenerate)
{
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    // Entry 1 is the zero vector that the degenerate records refer to. The outer and inner records
    // must therefore stay off it.
    ASSERT_TRUE(SameBits(meshNormals[1], zero));
    for (int g = 0; g < faceCount; ++g) {
        const MeshTriangle& outer = meshTriangles[4 * g];
        const MeshTriangle& inner = meshTriangles[4 * g + 2];
        const Vec3 a = Corner(outer, 0), b = Corner(outer, 1), c = Corner(outer, 2);

        ASSERT_NE(outer.normalIndex[0], 1) << "face " << g;
        ASSERT_NE(inner.normalIndex[0], 1) << "face " << g;
        ASSERT_FALSE(SameBits(a, b) || SameBits(b, c) || SameBits(a, c)) << "face " << g;

        // The inner record is the same face wound the other way, with the
        // outer normal negated exactly.
        ASSERT_TRUE(SameBits(Corner(inner, 0), c) && SameBits(Corner(inner, 1), b) &&
                    SameBits(Corner(inner, 2), a))
            << "face " << g;
        const Vec3 n = meshNormals[outer.normalIndex[0]];
        // Negation flips the sign bit even of a zero, so a component of 0.0 in the outer normal
        // must be stored as -0.0 in the inner one.
        const Vec3 negated = {-n.x, -n.y, -n.z};
        ASSERT_TRUE(SameBits(meshNormals[inner.normalIndex[0]], negated)) << "face " << g;

        // For face 0 these are records 1 and 3, after the outer record 0 and the inner record 2.
        // Their corners a, c, a start and end at the same point and enclose no area.
        for (int r : {4 * g + 1, 4 * g + 3}) {
            const MeshTriangle& degenerate = meshTriangles[r];
            ASSERT_EQ(degenerate.normalIndex[0], 1) << "record " << r;
            ASSERT_TRUE(SameBits(Corner(degenerate, 0), a) && SameBits(Corner(degenerate, 1), c) &&
                        SameBits(Corner(degenerate, 2), a))
                << "record " << r;
        }
    }
}

// The 90744 entries must come down to 3800 bit patterns. A ring point that differed in a single
// bit between two of its entries would add a position and also break the matching of shared edges
// in the next test.
TEST(MeshStructure, RingPointsAreTheOnlyPositions)
{
    std::set<std::array<uint32_t, 3>> distinct;
    for (const Vec3& v : meshVertices) distinct.insert(Bits(v));
    EXPECT_EQ(distinct.size(), 200u * 19u);
}

// Normal 0 and 2 belong to face 0, then each face adds its outer and inner
// normal in turn, unless its normal is bit-identical to that of an earlier face
// sharing an edge with it, whose pair it then reuses. In this shell no two
// neighbours' normals are equal, so m = 0 faces reuse a pair.
TEST(MeshStructure, NormalTableHoldsEachFacesPairInFaceOrder)
{
    // Maps an edge to the first face found with it. The key puts the smaller end first, because
    // two faces can run along their common edge in opposite directions.
    std::map<std::pair<std::array<uint32_t, 3>, std::array<uint32_t, 3>>, int> faceOfEdge;
    // The lowest index not yet handed out. Face 0 and the zero normal take 0 to 2, so face 1 gets
    // 3 and 4, face 2 gets 5 and 6, and so on.
    int next = 3;
    int reused = 0;
    for (int g = 0; g < faceCount; ++g) {
        const MeshTriangle& outer = meshTriangles[4 * g];
        const MeshTriangle& inner = meshTriangles[4 * g + 2];
        const int outerIndex = outer.normalIndex[0];

        bool neighbourHasSameNormal = false;
        for (int k = 0; k < 3; ++k) {
            const std::array<uint32_t, 3> from = Bits(Corner(outer, k));
            const std::array<uint32_t, 3> to = Bits(Corner(outer, (k + 1) % 3));
            const auto edge = from < to ? std::make_pair(from, to) : std::make_pair(to, from);
            const auto found = faceOfEdge.find(edge);
            if (found == faceOfEdge.end()) {
                // An edge seen for the first time has no earlier face to compare with, so it is
                // only recorded.
                faceOfEdge.emplace(edge, g);
            } else if (SameBits(meshNormals[meshTriangles[4 * found->second].normalIndex[0]],
                                meshNormals[outerIndex])) {
                neighbourHasSameNormal = true;
            }
        }

        if (g == 0) {
            ASSERT_EQ(outerIndex, 0);
            ASSERT_EQ(inner.normalIndex[0], 2);
        } else if (outerIndex < next) {
            ASSERT_TRUE(neighbourHasSameNormal) << "face " << g << " reuses normal " << outerIndex;
            ++reused;
        } else {
            ASSERT_FALSE(neighbourHasSameNormal)
                << "face " << g << " should share its neighbour's pair";
            ASSERT_EQ(outerIndex, next) << "face " << g;
            ASSERT_EQ(inner.normalIndex[0], next + 1) << "face " << g;
            next += 2;
        }
    }
    EXPECT_EQ(reused, 0);
    // After the last face, next must equal the table's size, so no entry is left over at the end:
    // 1 zero normal and 2 * 7562 others make 15125.
    EXPECT_EQ(next, static_cast<int>(std::size(meshNormals)));
    EXPECT_EQ(std::size(meshNormals), 1u + 2u * faceCount - 2u * reused);
}

} // namespace
