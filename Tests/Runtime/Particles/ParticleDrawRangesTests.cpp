// The draw ranges of a quad node: pieces the shared 16-bit quad index range can draw.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Particles/ParticleDrawRanges.h"

// Runs each particle count through AppendParticleQuadDrawRanges and walks the pieces in order. A
// piece holds at most 16384 quads, because 4 * 16384 = 65536 vertices are what a 16-bit index can
// tell apart.
TEST(ParticleDrawRangeTests, QuadNodesSplitIntoPiecesTheSharedIndexRangeCovers)
{
    struct Case
    {
        uint32_t particles;
        std::vector<uint32_t> pieces;
    };
    const Case cases[] = {{0, {}}, {1, {1}}, {16384, {16384}}, {16385, {16384, 1}}, {40000, {16384, 16384, 7232}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.particles << " particles");
        dynamic_array<DynamicVBOChunkRange> ranges(MemoryLabel::Particles);
        AppendParticleQuadDrawRanges(ranges, 36, 720, c.particles);
        ASSERT_EQ(ranges.size(), c.pieces.size());
        uint32_t byte = 720;
        for (size_t k = 0; k < ranges.size(); ++k)
        {
            EXPECT_EQ(ranges[k].stride, 36u);
            // For 40000 particles the second piece starts at 720 + 65536 * 36 = 2360016.
            EXPECT_EQ(ranges[k].firstVertexByte, byte);
            EXPECT_EQ(ranges[k].vertexCount, 4 * c.pieces[k]);
            // Each piece draws from the same indices, so only the vertex start moves on.
            EXPECT_EQ(ranges[k].firstIndexByte, 0u);
            EXPECT_EQ(ranges[k].indexCount, 6 * c.pieces[k]);
            byte += 4 * c.pieces[k] * 36;
        }
    }
}
