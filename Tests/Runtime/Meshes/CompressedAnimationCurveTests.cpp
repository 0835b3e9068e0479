/*
 * Runs quaternion curves through compression and back, and inspects the packed streams in between.
 * MakeCurve builds the input; the compressed curve then holds key times as steps, rotations as
 * 32-bit words and slopes as quantised floats. Several tests edit those streams before decoding,
 * to show how the decoder treats counts that disagree with the data. The PackedBitVector tests at
 * the end pin down the bit layout that the curves rely on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "Runtime/Meshes/CompressedAnimationCurve.h"

namespace
{
// Builds a curve with the same unit rotation and slopes at each time. With differentSlopes the
// second key gets its own out slope, so at least two times are then needed.
QuaternionCurve MakeCurve(std::initializer_list<float> times, bool differentSlopes)
{
    QuaternionCurve curve;
    curve.path = "Root/Arm";
    curve.curve.m_PreInfinity = 1;
    curve.curve.m_PostInfinity = 2;
    for (float time : times)
    {
        AnimationCurveQuaternion::Keyframe key;
        key.time = time;
        key.value = Quaternionf(0.6f, 0.8f, 0.0f, 0.0f);
        key.inSlope = Quaternionf(0.5f, -0.5f, 0.25f, 0.0f);
        key.outSlope = key.inSlope;
        curve.curve.GetKeyArray().push_back(key);
    }
    if (differentSlopes)
        curve.curve.GetKeyArray()[1].outSlope = Quaternionf(-1, 0, 0, 0);
    return curve;
}
} // namespace

TEST(CompressedAnimationCurve, TimesStartAtZeroAndKeepTheirSteps)
{
    CompressedAnimationCurve compressed;
    // The negative first time is stored as 0 and later times as differences, so -0.5, 0, 1 comes
    // back as 0, 0.5, 1.5: the spacing survives but the start does not.
    CompressedAnimationCurve::CompressQuaternionCurve(compressed, MakeCurve({-0.5f, 0.0f, 1.0f}, false));
    QuaternionCurve back;
    CompressedAnimationCurve::DecompressQuaternionCurve(compressed, back);
    ASSERT_EQ(back.curve.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(back.curve.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(back.curve.GetKey(1).time, 0.5f);
    EXPECT_FLOAT_EQ(back.curve.GetKey(2).time, 1.5f);
    EXPECT_EQ(back.path, "Root/Arm");
    EXPECT_EQ(back.curve.m_PostInfinity, 2);
    EXPECT_NEAR(back.curve.GetKey(2).value.y, 0.8f, 4e-3f);
    // The slopes run from -0.5 to 0.5 in 6 bits, so one quantisation step is 1/63.
    EXPECT_NEAR(back.curve.GetKey(1).outSlope.x, 0.5f, 1.0f / 63.0f);
}

TEST(CompressedAnimationCurve, OutSlopesAreStoredOnlyWhenTheyDiffer)
{
    CompressedAnimationCurve same, different;
    CompressedAnimationCurve::CompressQuaternionCurve(same, MakeCurve({0, 1, 2}, false));
    CompressedAnimationCurve::CompressQuaternionCurve(different, MakeCurve({0, 1, 2}, true));
    // Three keys of four components make 12 in slopes. A single differing out slope adds a full
    // second set, giving 24.
    EXPECT_EQ(same.m_Slopes.m_NumItems, 12u);
    EXPECT_EQ(different.m_Slopes.m_NumItems, 24u);
    QuaternionCurve back;
    CompressedAnimationCurve::DecompressQuaternionCurve(different, back);
    // -1 is the smallest slope, hence the start of the range, which decodes without quantisation
    // error.
    EXPECT_NEAR(back.curve.GetKey(1).outSlope.x, -1.0f, 1e-6f);

    // Fewer rotations than steps: no key without a rotation behind it; fewer slopes: zero slopes.
    different.m_Values.m_NumItems = 2;
    // Each packed rotation takes 4 bytes, so 8 bytes keep the data consistent with two of them.
    // The time stream still has three steps.
    different.m_Values.m_Data.resize_uninitialized(8);
    // Six floats cover the four of key 0 and only x and y of key 1, which is why z is the
    // component checked below.
    different.m_Slopes.m_NumItems = 6;
    CompressedAnimationCurve::DecompressQuaternionCurve(different, back);
    ASSERT_EQ(back.curve.GetKeyCount(), 2);
    EXPECT_NEAR(back.curve.GetKey(1).value.y, 0.8f, 4e-3f);
    EXPECT_NE(back.curve.GetKey(0).inSlope.x, 0.0f);
    EXPECT_EQ(back.curve.GetKey(1).inSlope.z, 0.0f);
}

TEST(CompressedAnimationCurve, KeyTimesTable)
{
    // Steps count hundredths of a second and are decoded by summing them.
    struct Case
    {
        std::initializer_list<float> times;
        std::vector<uint32_t> steps;
        uint8_t bitSize;
        std::vector<float> decoded;
    };
    // The width is that of the largest step: 50 needs 6 bits, 25 needs 5. A lone time of 0.016 is
    // 1.6 hundredths, which is cut to 1 and decodes to 0.01, so a positive first time is not moved
    // to zero.
    const Case cases[] = {
        {{0.0f, 0.5f, 1.0f}, {0, 50, 50}, 6, {0.0f, 0.5f, 1.0f}},
        {{-0.25f, 0.0f, 0.25f}, {0, 25, 25}, 5, {0.0f, 0.25f, 0.5f}},
        {{0.016f}, {1}, 1, {0.01f}},
    };
    for (const Case& c : cases)
    {
        CompressedAnimationCurve compressed;
        CompressedAnimationCurve::CompressQuaternionCurve(compressed, MakeCurve(c.times, false));
        std::vector<uint32_t> steps(compressed.m_Times.m_NumItems);
        PackedBitVector::DecodeInts(compressed.m_Times, steps.data());
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(compressed.m_Times.m_BitSize, c.bitSize);
        QuaternionCurve back;
        CompressedAnimationCurve::DecompressQuaternionCurve(compressed, back);
        ASSERT_EQ(size_t(back.curve.GetKeyCount()), c.decoded.size());
        for (size_t k = 0; k < c.decoded.size(); ++k)
            EXPECT_FLOAT_EQ(back.curve.GetKey(int(k)).time, c.decoded[k]) << k;
    }
}

TEST(CompressedAnimationCurve, EmptyCurveKeepsTheUnboundedSlopeRange)
{
    CompressedAnimationCurve compressed;
    CompressedAnimationCurve::CompressQuaternionCurve(compressed, MakeCurve({}, false));
    EXPECT_EQ(compressed.m_Times.m_NumItems, 0u);
    EXPECT_EQ(compressed.m_Times.m_BitSize, 0);
    EXPECT_TRUE(compressed.m_Times.m_Data.empty());
    EXPECT_EQ(compressed.m_Values.m_NumItems, 0u);
    EXPECT_TRUE(compressed.m_Values.m_Data.empty());
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 0u);
    EXPECT_EQ(compressed.m_Slopes.m_BitSize, 6);
    EXPECT_TRUE(compressed.m_Slopes.m_Data.empty());
    // With no slope to look at, the range stays that of a minimum at +infinity and a maximum at
    // -infinity: start +infinity, range -infinity. Readers of this data must therefore accept
    // non-finite values here.
    EXPECT_EQ(compressed.m_Slopes.m_Range, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(compressed.m_Slopes.m_Start, std::numeric_limits<float>::infinity());
    QuaternionCurve back;
    // A key already in the target has to disappear, so decoding replaces the keys and does not
    // append to them.
    back.curve.GetKeyArray().push_back(AnimationCurveQuaternion::Keyframe());
    CompressedAnimationCurve::DecompressQuaternionCurve(compressed, back);
    EXPECT_EQ(back.curve.GetKeyCount(), 0);
}

TEST(CompressedAnimationCurve, EqualSlopesTakeNoBitsAndDecodeToTheStart)
{
    QuaternionCurve curve = MakeCurve({0, 1}, false);
    // The slopes must be equal across keys and across components too, since a single range covers
    // them all.
    for (AnimationCurveQuaternion::Keyframe& key : curve.curve.GetKeyArray())
        key.inSlope = key.outSlope = Quaternionf(0.25f, 0.25f, 0.25f, 0.25f);
    CompressedAnimationCurve compressed;
    CompressedAnimationCurve::CompressQuaternionCurve(compressed, curve);
    EXPECT_EQ(compressed.m_Slopes.m_BitSize, 0);
    EXPECT_TRUE(compressed.m_Slopes.m_Data.empty());
    QuaternionCurve back;
    CompressedAnimationCurve::DecompressQuaternionCurve(compressed, back);
    ASSERT_EQ(back.curve.GetKeyCount(), 2);
    EXPECT_EQ(back.curve.GetKey(1).outSlope.w, 0.25f);
    // A zero bit size reads the start even over an unbounded range.
    compressed.m_Slopes.m_Range = std::numeric_limits<float>::infinity();
    CompressedAnimationCurve::DecompressQuaternionCurve(compressed, back);
    EXPECT_EQ(back.curve.GetKey(0).inSlope.x, 0.25f);
}

// Counts that only corrupt data holds: allocations follow the bytes present, not the counts.
TEST(CompressedAnimationCurve, HugeCountsWithoutDataMakeNoKeys)
{
    CompressedAnimationCurve compressed;
    CompressedAnimationCurve::CompressQuaternionCurve(compressed, MakeCurve({0, 1}, true));
    compressed.m_Times.m_NumItems = 0xFFFFFFF0u;
    // With no bits per item, a huge count needs no bytes at all, so the size of the time data
    // can't expose it. The rotations, at 4 bytes each, are what limits the keys.
    compressed.m_Times.m_BitSize = 0;
    compressed.m_Slopes.m_NumItems = 0xFFFFFFF0u;
    compressed.m_Values.m_NumItems = 0x1FFFFFFEu;
    QuaternionCurve back;
    CompressedAnimationCurve::DecompressQuaternionCurve(compressed, back);
    EXPECT_EQ(back.curve.GetKeyCount(), 2); // the 8 bytes of rotations
    // Zero-width steps all read as 0, so the second key lands on the same time as the first.
    EXPECT_EQ(back.curve.GetKey(1).time, 0.0f);
}

TEST(PackedBitVector, QuaternionHeadersAndComponentsTable)
{
    struct Case
    {
        // The header's low two bits number the dropped component and the third bit is its sign: 3
        // is a positive w, 5 = 4 + 1 a negative y. On a tie the first component is dropped.
        Quaternionf q;
        uint32_t header;
        // The component after the dropped one, wrapping from w to x, gets 9 bits and the other two
        // 10, which with the 3 header bits fills 32.
        int widths[3]; // the kept components in ascending order
        // A component c is stored as (c + 1) / 2 times the largest value, cut to an integer: 0.5
        // in 9 bits is 0.75 * 511 = 383.25, stored as 383. Zero falls between two steps, so it
        // decodes to about -0.002 in 9 bits and -0.001 in 10.
        uint32_t stored[3];
        Quaternionf decoded;
    };
    const Case cases[] = {
        {Quaternionf(0, 0, 0, 1), 3, {9, 10, 10}, {255, 511, 511}, Quaternionf(-0.0019569f, -0.0009775f, -0.0009775f, 0.9999971f)},
        {Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), 0, {9, 10, 10}, {383, 767, 767}, Quaternionf(0.5019508f, 0.4990215f, 0.4995112f, 0.4995112f)},
        {Quaternionf(0, -1, 0, 0), 5, {10, 9, 10}, {511, 255, 511}, Quaternionf(-0.0009775f, -0.9999971f, -0.0019569f, -0.0009775f)},
    };
    for (const Case& c : cases)
    {
        PackedQuatVector vector;
        const float in[4] = {c.q.x, c.q.y, c.q.z, c.q.w};
        PackedBitVector::EncodeQuaternions(vector, in, 1);
        ASSERT_EQ(vector.m_Data.size(), 4u);
        // Reading the bytes as one word puts the header in the low bits on a little-endian
        // machine.
        uint32_t word = 0;
        std::memcpy(&word, vector.m_Data.data(), 4);
        EXPECT_EQ(word & 7u, c.header);
        int bit = 3;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ((word >> bit) & ((1u << c.widths[i]) - 1), c.stored[i]) << i;
            bit += c.widths[i];
        }
        EXPECT_EQ(bit, 32);
        float out[4];
        PackedBitVector::DecodeQuaternions(vector, out);
        const float expected[4] = {c.decoded.x, c.decoded.y, c.decoded.z, c.decoded.w};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], expected[i], 2e-4f) << i;
    }
    // A quaternion and its negation pack differently.
    PackedQuatVector positive, negative;
    const float q[4] = {0.1f, 0.2f, 0.3f, 0.927f}, minusQ[4] = {-0.1f, -0.2f, -0.3f, -0.927f};
    PackedBitVector::EncodeQuaternions(positive, q, 1);
    PackedBitVector::EncodeQuaternions(negative, minusQ, 1);
    EXPECT_NE(std::memcmp(positive.m_Data.data(), negative.m_Data.data(), 4), 0);
    float back[4];
    PackedBitVector::DecodeQuaternions(negative, back);
    // The dropped w is rebuilt from the other three as a square root, so its sign can only come
    // from the header.
    EXPECT_LT(back[3], -0.9f);
}

TEST(PackedBitVector, IntsThreeZeroFiveTakeThreeBits)
{
    PackedIntVector vector;
    const uint32_t values[3] = {3, 0, 5};
    PackedBitVector::EncodeInts(vector, values, 3);
    EXPECT_EQ(vector.m_BitSize, 3);
    ASSERT_EQ(vector.m_Data.size(), 2u);
    // The values are joined from the lowest bit up: 3 + (0 << 3) + (5 << 6) = 323 = 0x143, low
    // byte first. Nine bits spill into a second byte.
    EXPECT_EQ(vector.m_Data[0], 0x43);
    EXPECT_EQ(vector.m_Data[1], 0x01);
}
