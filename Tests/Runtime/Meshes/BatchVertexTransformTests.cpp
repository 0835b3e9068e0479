/*
 * Packs vertices from small float arrays into output records and compares both the bytes written
 * and the returned end pointer with values worked out by hand. The calls describe the source by
 * byte offsets from its start, with -1 for a normal or tangent that is absent, and by one stride.
 * Expected values rest on the matrix from ScaleAndMove, or on the identity where only the filled
 * defaults matter. The last test uses TransformVerticesGeneric as the reference for the strided
 * entry point.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Meshes/BatchVertexTransform.h"

namespace
{
// Maps a point (x, y, z) to (2x + 10, 4y + 20, z + 30). The unequal scales make the two ways of
// transforming a normal give different results.
Matrix4x4f ScaleAndMove()
{
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 4, 1));
    m.SetPosition(Vector3f(10, 20, 30));
    return m;
}

std::vector<float> Floats(const std::vector<uint8_t>& bytes, size_t count)
{
    std::vector<float> out(count);
    std::memcpy(out.data(), bytes.data(), count * sizeof(float));
    return out;
}
} // namespace

// Position + uv0 in one 20-byte stream, no flags: the vector path, 20-byte records.
TEST(BatchVertexTransform, PositionsWithExtraWordsTakeTheVectorPath)
{
    const float source[10] = {1, 1, 1, 0.25f, 0.5f, 2, 0, 0, 0.75f, 1};
    std::vector<uint8_t> out(64, 0xAB);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(source);
    // The second position (2, 0, 0) becomes (14, 20, 30), while the two words after each position
    // are copied untouched. Two records of 12 + 8 bytes put the end at 40.
    uint8_t* end = TransformVerticesStrided(out.data(), ScaleAndMove(), 2, src, -1, -1, 20, src + 12,
                                            MakeExtraChannelsDescription(8, 20), 0);
    EXPECT_EQ(end - out.data(), 40);
    EXPECT_EQ(Floats(out, 10), (std::vector<float>{12, 24, 31, 0.25f, 0.5f, 14, 20, 30, 0.75f, 1}));
    EXPECT_EQ(out[40], 0xAB) << "nothing written past the records";
}

TEST(BatchVertexTransform, FillsDefaultsInRecordOrder)
{
    const float source[3] = {1, 2, 3};
    std::vector<uint8_t> out(64, 0);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(source);
    // The record is 12 bytes of position, 4 of colour and 8 of uv0, 24 in all, so the colour sits
    // at byte 12 and uv0 at byte 16.
    uint8_t* end = TransformVerticesStrided(out.data(), Matrix4x4f::identity, 1, src, -1, -1, 12, nullptr, 0,
                                            kFillDefaultColor | kFillDefaultUV0);
    EXPECT_EQ(end - out.data(), 24);
    EXPECT_EQ(out[12] & out[13] & out[14] & out[15], 255) << "opaque white";
    EXPECT_EQ(Floats(std::vector<uint8_t>(out.begin() + 16, out.end()), 2), (std::vector<float>{0, 0}));

    // A tangent without a normal: position, default normal, then the transformed tangent.
    const float withTangent[7] = {0, 0, 0, 1, 0, 0, -1};
    src = reinterpret_cast<const uint8_t*>(withTangent);
    // The tangent's x is scaled to 2 without the translation or any normalising, and its w of -1
    // passes through.
    end = TransformVerticesStrided(out.data(), ScaleAndMove(), 1, src, -1, 12, 28, nullptr, 0, kFillDefaultNormal);
    EXPECT_EQ(end - out.data(), 12 + 12 + 16);
    EXPECT_EQ(Floats(out, 10), (std::vector<float>{10, 20, 30, 0, 0, 1, 2, 0, 0, -1}));
}

TEST(BatchVertexTransform, NormalsByTheMatrixOrItsInverseTranspose)
{
    const float source[6] = {0, 0, 0, 1, 1, 0};
    const uint8_t* src = reinterpret_cast<const uint8_t*>(source);
    std::vector<uint8_t> plain(24), inverse(24);
    TransformVerticesStrided(plain.data(), ScaleAndMove(), 1, src, 12, -1, 24, nullptr, 0, 0);
    // The inverse transpose divides by the scale, so (1, 1, 0) gives (1/2, 1/4, 0) instead of (2,
    // 4, 0).
    TransformVerticesStrided(inverse.data(), ScaleAndMove(), 1, src, 12, -1, 24, nullptr, 0, kNormalsByInverseTranspose);
    EXPECT_EQ(Floats(plain, 6), (std::vector<float>{10, 20, 30, 2, 4, 0}));
    EXPECT_EQ(Floats(inverse, 6), (std::vector<float>{10, 20, 30, 0.5f, 0.25f, 0}));
}

// Every path writes the same records as the general one.
TEST(BatchVertexTransform, VectorAndGeneralPathsAgree)
{
    std::vector<float> source(9 * 16); // 64-byte vertices: position, normal, tangent, up to five extra words
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = float(i % 17) * 0.5f - 3.0f;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(source.data());
    for (int words = 0; words <= 5; ++words)
    {
        // The largest record is 60 bytes, so nine take 540. Comparing whole zero-filled buffers
        // also catches a stray write after the records.
        std::vector<uint8_t> fast(1024, 0), general(1024, 0);
        const uint64_t extra = MakeExtraChannelsDescription(uint32_t(words) * 4, 64);
        const uint8_t* extraSource = words != 0 ? src + 40 : nullptr;
        uint8_t* a = TransformVerticesStrided(fast.data(), ScaleAndMove(), 9, src, 12, 24, 64, extraSource, extra, 0);
        uint8_t* b = TransformVerticesGeneric(general.data(), ScaleAndMove(), 9, src, 12, 24, 64, extraSource, extra, 0);
        ASSERT_EQ(a - fast.data(), b - general.data()) << words;
        EXPECT_EQ(fast, general) << words << " extra words";
    }
}
