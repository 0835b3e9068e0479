/*
 * Merges vertices with equal positions and checks the shortened positions, the rewritten indices
 * and the map from old to new vertices. Each test fills a small mesh holder, welds it in place and
 * compares all that it may have changed. Refused input must leave the mesh as it was and log an
 * error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Meshes/VertexWelding.h"
#include "Tests/Common/LogCapture.h"

namespace
{
struct WeldInput
{
    dynamic_array<Vector3f> positions{MemoryLabel::Test};
    dynamic_array<uint16_t> indices{MemoryLabel::Test};
    dynamic_array<uint16_t> remap{MemoryLabel::Test};

    WeldInput(std::initializer_list<Vector3f> points, std::initializer_list<uint16_t> triangleIndices)
    {
        for (const Vector3f& point : points)
            positions.push_back(point);
        for (uint16_t index : triangleIndices)
            indices.push_back(index);
    }
    // False stands both for a mesh without duplicates and for refused input; the log tells them
    // apart.
    bool Weld() { return WeldVertices(positions, indices, remap); }
    std::vector<uint16_t> Indices() const { return std::vector<uint16_t>(indices.begin(), indices.end()); }
    std::vector<uint16_t> Remap() const { return std::vector<uint16_t>(remap.begin(), remap.end()); }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(VertexWelding, DuplicatesMapToTheFirstAndIndicesFollow)
{
    // Vertices 3 and 4 repeat 1 and 2, so vertex 5 moves down to slot 3. The triangle 3 5 4
    // becomes 1 3 2.
    WeldInput mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 3, 5, 4});
    ASSERT_TRUE(mesh.Weld());
    ASSERT_EQ(mesh.positions.size(), 4u);
    EXPECT_EQ(mesh.positions[3].x, 1.0f);
    EXPECT_EQ(mesh.positions[3].y, 1.0f);
    EXPECT_EQ(mesh.Remap(), (std::vector<uint16_t>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(mesh.Indices(), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
}

TEST(VertexWelding, NothingMergedLeavesTheMeshAndGivesTheIdentity)
{
    WeldInput empty({}, {});
    EXPECT_FALSE(empty.Weld());
    EXPECT_TRUE(empty.remap.empty());

    // NaN never equals anything, not even the same NaN.
    WeldInput distinct({{0, 0, 0}, {1, 0, 0}, {kNaN, 0, 0}, {kNaN, 0, 0}, {2, 3, 4}}, {4, 3, 2, 1, 0});
    EXPECT_FALSE(distinct.Weld());
    EXPECT_EQ(distinct.positions.size(), 5u);
    EXPECT_EQ(distinct.Remap(), (std::vector<uint16_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(distinct.Indices(), (std::vector<uint16_t>{4, 3, 2, 1, 0}));
}

TEST(VertexWelding, AnIndexOutOfRangeIsRefusedBeforeAnythingChanges)
{
    LogCapture log;
    // Vertices 0 and 1 are equal, so a weld that started before checking the indices would show in
    // the sizes below.
    WeldInput mesh({{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {0, 1, 2, 1, 3, 0});
    EXPECT_FALSE(mesh.Weld());
    EXPECT_EQ(mesh.positions.size(), 3u);
    EXPECT_EQ(mesh.Indices(), (std::vector<uint16_t>{0, 1, 2, 1, 3, 0}));
    EXPECT_EQ(log.CountContaining("index 3 at position 4 is out of range (3 vertices)", kLogTypeError), 1u);
}

TEST(VertexWelding, SixtyFiveThousandFiveHundredThirtySixVerticesWeldAndOneMoreIsRefused)
{
    LogCapture log;
    WeldInput mesh({}, {});
    // Within each run of 2048 vertices, i and i + 1024 get the same point. The 32 runs keep 1024
    // points each, 32768 in all.
    for (size_t i = 0; i < kMaxWeldVertexCount; ++i)
        mesh.positions.push_back(Vector3f(static_cast<float>(i % 1024), static_cast<float>(i / 2048), 0.0f));
    // The largest 16-bit index must still be valid with 65536 vertices.
    mesh.indices.push_back(65535);
    ASSERT_TRUE(mesh.Weld());
    EXPECT_EQ(mesh.positions.size(), 32768u);
    EXPECT_EQ(mesh.indices[0], mesh.remap[65535]);

    WeldInput tooMany({}, {});
    // All points are equal and there are no indices, so the vertex count is the only ground for
    // refusal.
    tooMany.positions.resize_initialized(kMaxWeldVertexCount + 1, Vector3f(0, 0, 0));
    EXPECT_FALSE(tooMany.Weld());
    EXPECT_EQ(tooMany.positions.size(), kMaxWeldVertexCount + 1);
    EXPECT_EQ(log.CountContaining("Can't weld 65537 vertices", kLogTypeError), 1u);
}
