// The GL calls DrawMesh makes, recorded in place of the GL library.

#include "model/draw_mesh_model.h"
#include "model/mesh_model.h"
#include "tests/support/gl_call_recorder.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <vector>

namespace {

GlCall Normal(const Vec3& n)
{
    return {"glNormal3f", {n.x, n.y, n.z}};
}
GlCall Vertex(const Vec3& v)
{
    return {"glVertex3f", {v.x, v.y, v.z}};
}

const GlCall lineWidthCall = {"glLineWidth", {0.5}};
const GlCall beginCall = {"glBegin", {GL_TRIANGLES}};
const GlCall endCall = {"glEnd", {}};

const Vec3 smallVertices[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {-1, -2, -3}};
const Vec3 smallNormals[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};

// The model points into records, so the vector must outlive it. count is passed apart from
// records.size() so that a case can hold more records than it draws.
MeshModel SmallModel(const std::vector<MeshTriangle>& records, int count)
{
    return {records.data(), count, smallVertices, smallNormals};
}

// One batch sending, per corner, the normal and vertex of the given indices.
std::vector<GlCall> Batch(std::vector<std::pair<int, int>> normalAndVertex)
{
    std::vector<GlCall> calls = {lineWidthCall, beginCall};
    for (auto [n, v] : normalAndVertex) {
        calls.push_back(Normal(smallNormals[n]));
        calls.push_back(Vertex(smallVertices[v]));
    }
    calls.push_back(endCall);
    return calls;
}

std::vector<GlCall> Draw(const MeshModel& model)
{
    // The log is shared by the whole test binary, so earlier calls must go first. The return
    // copies it, so a later Draw leaves this result alone.
    ClearRecordedGlCalls();
    DrawMeshModel(&model);
    return RecordedGlCalls();
}

TEST(DrawMeshModel, NoRecordsGiveAnEmptyBatch)
{
    // Nothing but the count may be read, so the arrays can be absent.
    for (int count : {0, -1, -30248}) {
        const MeshModel empty = {nullptr, count, nullptr, nullptr};
        // Even with nothing to draw, the line width, begin and end calls are expected.
        EXPECT_EQ(Draw(empty), Batch({})) << "triangleCount " << count;
    }
}

TEST(DrawMeshModel, SendsEachCornerWithItsNormalInStoredOrder)
{
    // A record's first triple indexes smallVertices and its second smallNormals, while an expected
    // pair puts the normal first: {2, 1, 0} with {2, 2, 2} gives {2, 2}, {2, 1}, {2, 0}.
    const struct {
        const char* what;
        std::vector<MeshTriangle> records;
        int count;
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {"a normal per corner",
         {{{0, 1, 2}, {0, 1, 2}, {-1, -1, -1}}},
         1,
         {{0, 0}, {1, 1}, {2, 2}}},
        {"both windings of a face",
         {{{0, 1, 2}, {3, 3, 3}, {-1, -1, -1}}, {{2, 1, 0}, {2, 2, 2}, {-1, -1, -1}}},
         2,
         {{3, 0}, {3, 1}, {3, 2}, {2, 2}, {2, 1}, {2, 0}}},
        {"a degenerate record like any other",
         {{{3, 1, 3}, {1, 1, 1}, {-1, -1, -1}}},
         1,
         {{1, 3}, {1, 1}, {1, 3}}},
        {"texture indices are not used",
         {{{0, 1, 2}, {0, 0, 0}, {7, 123456789, -5}}},
         1,
         {{0, 0}, {0, 1}, {0, 2}}},
        {"only triangleCount records",
         {{{0, 1, 2}, {0, 0, 0}, {-1, -1, -1}}, {{3, 3, 3}, {3, 3, 3}, {-1, -1, -1}}},
         1,
         {{0, 0}, {0, 1}, {0, 2}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Draw(SmallModel(c.records, c.count)), Batch(c.expected)) << c.what;
    }
}

TEST(DrawMesh, SendsTheWholeBuiltInMeshAsOneBatch)
{
    ClearRecordedGlCalls();
    DrawMesh();
    // A copy, because the log is cleared and refilled below before the two runs are compared.
    const std::vector<GlCall> calls = RecordedGlCalls();

    // Three calls frame the batch and each of the 30248 * 3 = 90744 corners adds two, 181491 in
    // all. The assert ends the test before a short log is indexed.
    ASSERT_EQ(calls.size(), 3u + 2u * 90744u);
    EXPECT_EQ(calls[0], lineWidthCall);
    EXPECT_EQ(calls[1], beginCall);
    EXPECT_EQ(calls.back(), endCall);

    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 30248; ++i) {
        // Odd records must send a zero normal, whatever their normalIndex holds.
        const bool degenerate = i % 4 == 1 || i % 4 == 3;
        for (int k = 0; k < 3; ++k) {
            // Skips the two opening calls, then two per earlier corner: record 1, corner 2 has
            // five corners before it, so its normal is at 12 and its vertex at 13.
            const std::size_t at = 2 + 2 * (3 * i + k);
            const Vec3& normal = degenerate ? zero : meshNormals[meshTriangles[i].normalIndex[k]];
            ASSERT_EQ(calls[at], Normal(normal)) << "record " << i << " corner " << k;
            ASSERT_EQ(calls[at + 1], Vertex(meshVertices[3 * i + k]))
                << "record " << i << " corner " << k;
        }
    }

    // Nothing carries over from one frame's call to the next.
    ClearRecordedGlCalls();
    DrawMesh();
    EXPECT_TRUE(RecordedGlCalls() == calls);
}

} // namespace
