/*
 * Covers the packed streams of a compressed mesh at two levels. The PackedBitVector tests encode
 * small arrays and check the bit sizes, bytes and decoded values. The mesh tests go through
 * Compress and Decompress, or fill the streams by hand to reach cases that a compressed mesh would
 * not show. Decompress is expected to check the streams first and to leave its target untouched
 * when it refuses them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/CompressedMesh.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Meshes/MeshTestSupport.h"

namespace
{
std::vector<float> DecodeAll(const PackedFloatVector& vector)
{
    std::vector<float> out(vector.m_NumItems);
    PackedBitVector::DecodeFloats(vector, out.data(), 1, sizeof(float), 0, -1);
    return out;
}

// Gives the mesh as many vertices as there are weights before setting the weights; only the number
// of positions matters. The mesh is overwritten, so one fixture mesh can serve several cases.
CompressedMesh CompressWeights(std::initializer_list<BoneWeights4> weights, Mesh& mesh)
{
    std::vector<Vector3f> positions(weights.size());
    EXPECT_TRUE(mesh.SetVertices(positions.data(), uint32_t(positions.size())));
    EXPECT_TRUE(mesh.SetBoneWeights(std::data(weights), uint32_t(weights.size())));
    CompressedMesh compressed;
    compressed.Compress(mesh, GetMeshCompressionBits(1));
    return compressed;
}

std::vector<uint32_t> DecodeInts(const PackedIntVector& vector)
{
    std::vector<uint32_t> out(vector.m_NumItems);
    PackedBitVector::DecodeInts(vector, out.data());
    return out;
}
} // namespace

TEST(PackedBitVector, FloatsQuantiseOverTheirRange)
{
    PackedFloatVector vector;
    const float values[3] = {0.0f, 0.5f, 1.0f};
    PackedBitVector::EncodeFloats(vector, values, 1, sizeof(float), 3, 8, false);
    EXPECT_EQ(vector.m_Range, 1.0f);
    EXPECT_EQ(vector.m_Start, 0.0f);
    EXPECT_EQ(vector.m_BitSize, 8);
    // Floats are rounded to the nearest step: 0.5 * 255 = 127.5 becomes 128, so 0.5 comes back as
    // 128/255 and not exactly.
    EXPECT_EQ(std::vector<uint8_t>(vector.m_Data.begin(), vector.m_Data.end()), (std::vector<uint8_t>{0, 128, 255}));
    EXPECT_EQ(DecodeAll(vector), (std::vector<float>{0.0f, 128.0f / 255.0f, 1.0f}));

    const float same[3] = {2.5f, 2.5f, 2.5f};
    PackedBitVector::EncodeFloats(vector, same, 1, sizeof(float), 3, 8, false);
    // A range of zero needs no bits; each item then decodes to the start, 2.5.
    EXPECT_EQ(vector.m_BitSize, 0);
    EXPECT_TRUE(vector.m_Data.empty());
    EXPECT_EQ(DecodeAll(vector), (std::vector<float>{2.5f, 2.5f, 2.5f}));
}

TEST(PackedBitVector, RangeWidensOrNarrowsTheBitSize)
{
    struct Case
    {
        float range;
        int bits;
    };
    // The bit size moves by log2 of the range so that the step stays about the same: 16 + 2 = 18
    // for 4, 16 - 2 = 14 for 0.25. For 2^-17 it would be -1 and is held at 0.
    for (const Case& c : {Case{4.0f, 18}, Case{0.25f, 14}, Case{1.0f / 131072.0f, 0}})
    {
        const float values[2] = {1.0f, 1.0f + c.range};
        PackedFloatVector vector;
        PackedBitVector::EncodeFloats(vector, values, 2, 0, 1, 16, true);
        EXPECT_EQ(vector.m_BitSize, c.bits) << c.range;
        // The second value is the top of the range and decodes exactly, except with zero bits,
        // where it collapses onto the start.
        EXPECT_EQ(DecodeAll(vector)[1], c.bits == 0 ? 1.0f : values[1]) << c.range;
    }
}

TEST(PackedBitVector, IntsPackLeastSignificantBitFirst)
{
    PackedIntVector vector;
    const uint32_t four[4] = {0, 1, 2, 3};
    PackedBitVector::EncodeInts(vector, four, 4);
    EXPECT_EQ(vector.m_BitSize, 2);
    ASSERT_EQ(vector.m_Data.size(), 1u);
    // 0 + (1 << 2) + (2 << 4) + (3 << 6) = 228 = 0xE4; packing from the high bits would give
    // another byte.
    EXPECT_EQ(vector.m_Data[0], 0xE4);
    const uint32_t two[2] = {5, 0};
    PackedBitVector::EncodeInts(vector, two, 2);
    EXPECT_EQ(vector.m_BitSize, 3);
    EXPECT_EQ(vector.m_Data[0], 0x05);
    EXPECT_EQ(DecodeInts(vector), (std::vector<uint32_t>{5, 0}));

    // A stream shorter than it claims reads zeros past its end, never beyond it.
    vector.m_NumItems = 100;
    // 100 items of 3 bits need 38 bytes and one is present.
    EXPECT_FALSE(vector.HasConsistentData());
    EXPECT_EQ(DecodeInts(vector)[99], 0u);
}

TEST(PackedBitVector, QuaternionsDropTheirLargestComponent)
{
    PackedQuatVector vector;
    const float quaternions[8] = {0, 0, 0, -1, 0.6f, 0.8f, 0, 0};
    PackedBitVector::EncodeQuaternions(vector, quaternions, 2);
    ASSERT_EQ(vector.m_Data.size(), 8u);
    // The header is 3 for w plus 4 for the sign. A quaternion fills 4 bytes, so the second header
    // is at byte 4.
    EXPECT_EQ(vector.m_Data[0] & 7, 7) << "w dropped, negative";
    EXPECT_EQ(vector.m_Data[4] & 7, 1) << "y dropped, positive";
    float out[8];
    PackedBitVector::DecodeQuaternions(vector, out);
    EXPECT_NEAR(out[3], -1.0f, 1e-3f);
    EXPECT_NEAR(out[5], 0.8f, 4e-3f);
    // The tolerance is about one step of a 9-bit component, 2/511.
    EXPECT_NEAR(out[4], 0.6f, 4e-3f);
}

TEST_F(MeshTest, BoneWeightsUseThirtyFirsts)
{
    struct Case
    {
        BoneWeights4 weights;
        // Weights are cut to whole thirty-firsts: 0.5 is 15.5, stored as 15, and the second weight
        // takes the remaining 16. Once three are stored the fourth is left out, being 31 minus
        // their sum. A vertex with no weight at all is stored as fully bound to its first bone.
        std::vector<uint32_t> stored;
        // An index is kept even for the implied fourth weight, so four quarters store three
        // weights but four indices.
        size_t indices;
    };
    const Case cases[] = {
        {{{1, 0, 0, 0}, {3, 0, 0, 0}}, {31}, 1},
        {{{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}}, {15, 16}, 2},
        {{{0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, 4}}, {7, 7, 7}, 4},
        {{{0, 0, 0, 0}, {6, 0, 0, 0}}, {31}, 1},
    };
    for (const Case& c : cases)
    {
        const CompressedMesh compressed = CompressWeights({c.weights}, *m_Mesh);
        EXPECT_EQ(DecodeInts(compressed.m_Weights), c.stored);
        EXPECT_EQ(compressed.m_BoneIndices.m_NumItems, c.indices);
        Mesh* target = NewObject<Mesh>();
        ASSERT_TRUE(compressed.Decompress(*target));
        const BoneWeights4& w = target->GetBoneWeightsArray()[0];
        float sum = 0.0f;
        for (float weight : w.weight)
            sum += weight;
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
        EXPECT_EQ(w.boneIndex[0], c.weights.boneIndex[0]);
        DestroyAndFreeObject(target);
    }
    // The loop checks only the sum and the first bone, so this looks at the fourth weight, which
    // is never stored: 31 - 3 * 7 = 10.
    const CompressedMesh quarter = CompressWeights({cases[2].weights}, *m_Mesh);
    Mesh* target = NewObject<Mesh>();
    ASSERT_TRUE(quarter.Decompress(*target));
    EXPECT_FLOAT_EQ(target->GetBoneWeightsArray()[0].weight[3], 10.0f / 31.0f);
    EXPECT_EQ(target->GetBoneWeightsArray()[0].boneIndex[3], 4);
    DestroyAndFreeObject(target);
}

TEST_F(MeshTest, InconsistentStreamsAreRefusedAndChangeNothing)
{
    SetPositions(3);
    CompressedMesh compressed;
    compressed.Compress(*m_Mesh, GetMeshCompressionBits(1));
    Mesh* target = NewObject<Mesh>();
    SetTriangles({0, 1, 2});
    const Vector3f kept[1] = {Vector3f(1, 1, 1)};
    // One vertex, unlike the three in the stream, so that any partial decompression shows in the
    // vertex count.
    ASSERT_TRUE(target->SetVertices(kept, 1));

    LogCapture log;
    CompressedMesh ten = compressed;
    // Ten floats are not a whole number of three-component positions.
    ten.m_Vertices.m_NumItems = 10;
    EXPECT_FALSE(ten.Decompress(*target));
    CompressedMesh signs = compressed;
    const float normals[6] = {0, 0, 0, 0, 0, 0};
    // Three normals of two components each; the sign stream stays empty, so the direction of z is
    // unknown.
    PackedBitVector::EncodeFloats(signs.m_Normals, normals, 2, 8, 3, 8, false);
    EXPECT_FALSE(signs.Decompress(*target)) << "normals without their signs";
    CompressedMesh truncated = compressed;
    truncated.m_Vertices.m_Data.resize_uninitialized(1);
    EXPECT_FALSE(truncated.Decompress(*target)) << "fewer bytes than the items need";
    CompressedMesh huge;
    huge.m_Vertices.m_NumItems = 3u * 100000u; // bit size 0: no bytes needed, but too many vertices
    EXPECT_FALSE(huge.Decompress(*target));
    // Each of the four refusals must log exactly once.
    EXPECT_EQ(log.CountContaining("Corrupt compressed mesh"), 4u);
    EXPECT_EQ(target->GetVertexCount(), 1u);
    DestroyAndFreeObject(target);
}

TEST_F(MeshTest, DecompressionRebuildsChannelsFromTheStreams)
{
    CompressedMesh compressed;
    const float positions[6] = {0, 0, 0, 1, 1, 1};
    PackedBitVector::EncodeFloats(compressed.m_Vertices, positions, 3, 12, 2, 16, false);
    // The -0.1 makes the stream's start negative, which a byte colour could not hold.
    const float colors[8] = {-0.1f, 0, 0, 1, 1, 1, 1, 1};
    PackedBitVector::EncodeFloats(compressed.m_FloatColors, colors, 4, 16, 2, 8, false);
    // Normals are stored as x and y only. The first pair has 0.64 + 0.64 = 1.28, leaving nothing
    // for z, so it is scaled back to length 1 with z = 0.
    const float normals[4] = {0.8f, 0.8f, 0, 1};
    PackedBitVector::EncodeFloats(compressed.m_Normals, normals, 2, 8, 2, 8, false);
    // One sign per normal, 0 for a negative z and 1 for a positive one.
    const uint32_t signs[2] = {0, 1};
    PackedBitVector::EncodeInts(compressed.m_NormalSigns, signs, 2);
    ASSERT_TRUE(compressed.Decompress(*m_Mesh));
    EXPECT_EQ(m_Mesh->GetVertexData().GetChannel(int(VertexChannel::Color)).format, uint8_t(VertexChannelFormat::Float32))
        << "colours starting below 0 stay floats";
    Vector3f n;
    std::memcpy(&n, m_Mesh->GetVertexData().GetChannelIterator(int(VertexChannel::Normal), 0).pointer, sizeof(n));
    EXPECT_NEAR(n.x, std::sqrt(0.5f), 1e-3f) << "a pair longer than 1 is normalised";
    EXPECT_TRUE(std::signbit(n.z)) << "z is -0 for sign 0";
    std::memcpy(&n, m_Mesh->GetVertexData().GetChannelIterator(int(VertexChannel::Normal), 1).pointer, sizeof(n));
    EXPECT_NEAR(n.y, 1.0f, 1e-6f);
}
