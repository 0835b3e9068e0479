/*
 * Checks how weighted inputs, layers, reference deltas and loop corrections combine into one value
 * record. Slots builds records of a single layout and hands out value arrays, masks and weights;
 * each test fills a few, runs the blend functions on them and compares slot 0 of each kind. A
 * mixer pass is a run of AccumulateValues calls over one output, mask and weight record, closed by
 * CompleteValues. A layer pass instead chains BlendLayerValues calls over one output and one
 * pending mask. In both, the shared records carry state from call to call, so the order of calls
 * is part of what is tested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/gaitmor/ValueArrayBlend.h"

using namespace gaitmor;
using gaitmor::math::float3;
using gaitmor::math::float4;

namespace
{
// Absolute error per component. The blended values checked with it stay below 10, where
// neighbouring floats lie about 1e-6 apart or closer, so ordinary rounding passes.
constexpr float kTolerance = 1e-5f;

// One slot of each blended kind (position, quaternion, scale, float, int) in every record made.
class Slots
{
public:
    Slots()
    {
        for (const uint32_t type : {kPositionType, kQuaternionType, kScaleType, kFloatType, kIntType})
            m_Entries.push_back({0, type, 0});
        m_Constant.m_ValueArray.m_Count = uint32_t(m_Entries.size());
        // The address is taken after the last push_back, because a growing vector may move its
        // elements. Adding an entry later would need both the count and this pointer set again.
        m_Constant.m_ValueArray.m_Data.Set(m_Entries.data());
    }
    // Each call makes another record with the same layout from the shared allocator. The reference
    // is usable only while this Slots lives.
    ValueArray& Values() { return *CreateValueArray(m_Constant, m_Allocator); }
    // Gives every slot the same flag. As an input mask, 1 lets a slot take part and 0 leaves it
    // out.
    ValueArrayMask& Mask(uint8_t flag)
    {
        ValueArrayMask& mask = *CreateValueArrayMask(m_Constant, m_Allocator);
        FillValueArrayMask(mask, flag);
        return mask;
    }
    // Callers add to the result without clearing it, so they count on a new weight record starting
    // at zero.
    ValueArrayWeight& Weights() { return *CreateValueArrayWeight(m_Constant, m_Allocator); }

    // The position is stored as the scale too, so one expected vector can check both kinds.
    ValueArray& Values(const float3& position, const float4& rotation, float number, int32_t integer)
    {
        ValueArray& values = Values();
        values.m_PositionValues[0] = position;
        values.m_QuaternionValues[0] = rotation;
        values.m_ScaleValues[0] = position;
        values.m_FloatValues[0] = number;
        values.m_IntValues[0] = integer;
        return values;
    }

private:
    std::vector<ValueConstant> m_Entries;
    ValueArrayConstant m_Constant;
    memory::ChainedAllocator m_Allocator{4096};
};

void ExpectNear(const float3& actual, const float3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// Compares component by component, so q and -q count as different here although they are the same
// rotation. Tests using it also pin down the sign.
void ExpectNear(const float4& actual, const float4& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
    EXPECT_NEAR(actual.w, expected.w, kTolerance);
}

float Length(const float4& q)
{
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

const float4 kIdentity{0, 0, 0, 1};
// A 90 degree turn about z: half the angle is 45 degrees, whose sine (z) and cosine (w) are both
// 0.7071.
const float4 kQuarterTurnZ{0, 0, 0.70710678f, 0.70710678f};
} // namespace

// Mixer inputs by weight: the sum is completed with the defaults, weights are never divided out,
// quaternions are summed on one hemisphere and normalised, the heaviest int wins.
TEST(GaitmorValueBlend, AMixerAccumulatesItsInputsAndCompletesWithDefaults)
{
    // Worked for the first case: x is 0.25 * 1 + 0.25 * 3 = 1, and the missing weight 0.5 adds 0.5
    // * 10, giving 6; the float is 0.5 + 1 + 0.5 * 8 = 5.5. The int is 1, not 7, although the
    // default's share of 0.5 exceeds both inputs: the default does not compete for an int slot
    // that an input has written.
    struct Case
    {
        const char* name;
        float wa, wb;
        bool defaults;
        float3 position;
        float number;
        int32_t integer;
    };
    // a = (1, 2, 3), 2, int 1; b = (3, 2, 1), 4, int 2; default = (10, 10, 10), 8, int 7.
    const Case cases[] = {
        {"a quarter each, the rest default", 0.25f, 0.25f, true, {6, 6, 6}, 5.5f, 1},
        {"three quarters each, no defaults: the weighted sum", 0.75f, 0.75f, false, {3, 3, 3}, 4.5f, 1},
        {"three quarters each: defaults add nothing above weight 1", 0.75f, 0.75f, true, {3, 3, 3}, 4.5f, 1},
        {"a heavier second int wins", 0.3f, 0.6f, true, {3.1f, 2.8f, 2.5f}, 3.8f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New records for each case, since the running weights and flags of one case would distort
        // the next.
        Slots slots;
        ValueArray& a = slots.Values({1, 2, 3}, kIdentity, 2, 1);
        ValueArray& b = slots.Values({3, 2, 1}, kQuarterTurnZ, 4, 2);
        ValueArray& fallback = slots.Values({10, 10, 10}, kIdentity, 8, 7);
        // The -50s are stale contents that must not show in a result: the first input to reach a
        // slot has to replace them, not add to them.
        ValueArray& output = slots.Values({-50, -50, -50}, kQuarterTurnZ, -50, -50);
        // Flag 0 means that no input has reached the slot yet. Accumulation sets it to 1, as
        // checked at the end of the case.
        ValueArrayMask& outputMask = slots.Mask(0);
        ValueArrayWeight& weights = slots.Weights();
        AccumulateValues(output, weights, outputMask, a, slots.Mask(1), c.wa);
        AccumulateValues(output, weights, outputMask, b, slots.Mask(1), c.wb);
        // Has to follow the last input, because the defaults' share is worked out from the total
        // weight: 0.3 + 0.6 leaves 0.1, so x becomes 2.1 + 0.1 * 10 = 3.1.
        CompleteValues(output, outputMask, weights, c.defaults ? &fallback : nullptr);
        ExpectNear(output.m_PositionValues[0], c.position);
        ExpectNear(output.m_ScaleValues[0], c.position);
        EXPECT_NEAR(output.m_FloatValues[0], c.number, kTolerance);
        EXPECT_EQ(output.m_IntValues[0], c.integer);
        // Only the length is checked, as the table lists no expected rotation for the mix of
        // identity and quarter turn.
        EXPECT_NEAR(Length(output.m_QuaternionValues[0]), 1.0f, 1e-4f);
        EXPECT_EQ(outputMask.m_PositionValues[0], 1);
    }
}

// One accumulation runs through the whole test. The masked-out input comes first, with weight 1,
// so if it leaked into the running weights the 0.6 expected further down would fail.
TEST(GaitmorValueBlend, AccumulationEdgeCases)
{
    Slots slots;
    ValueArray& output = slots.Values({9, 9, 9}, kIdentity, 9, 9);
    ValueArrayMask& outputMask = slots.Mask(0);
    ValueArrayWeight& weights = slots.Weights();
    ValueArray& q = slots.Values({1, 0, 0}, kQuarterTurnZ, 1, 5);
    // Every component negated: the same rotation as q from the opposite hemisphere. Its int
    // differs from q's so that the tie shows which input was kept.
    ValueArray& minusQ = slots.Values({1, 0, 0}, float4{-kQuarterTurnZ.x, -kQuarterTurnZ.y, -kQuarterTurnZ.z, -kQuarterTurnZ.w}, 1, 6);

    // An input whose flags are all 0 touches nothing.
    AccumulateValues(output, weights, outputMask, q, slots.Mask(0), 1.0f);
    EXPECT_EQ(outputMask.m_QuaternionValues[0], 0);
    EXPECT_EQ(output.m_FloatValues[0], 9.0f);

    // q and -q add up on q's side; equal int weights keep the first.
    AccumulateValues(output, weights, outputMask, q, slots.Mask(1), 0.3f);
    AccumulateValues(output, weights, outputMask, minusQ, slots.Mask(1), 0.3f);
    // 0.3 q plus 0.3 of the flipped -q is 0.6 q, still unnormalised. Added without the flip, the
    // two would cancel to zero and leave nothing to normalise.
    ExpectNear(output.m_QuaternionValues[0], float4{0, 0, 0.6f * kQuarterTurnZ.z, 0.6f * kQuarterTurnZ.w});
    EXPECT_EQ(output.m_IntValues[0], 5);
    EXPECT_NEAR(weights.m_QuaternionValues[0], 0.6f, kTolerance);
    // With no defaults there is nothing to fill in, but the quaternion is still brought from
    // length 0.6 to length 1.
    CompleteValues(output, outputMask, weights, nullptr);
    ExpectNear(output.m_QuaternionValues[0], kQuarterTurnZ);
}

// Layers over defaults: pending slots start from the default, weight 1 copies, ints switch above 0.5.
TEST(GaitmorValueBlend, LayersOverrideOrAddOverWhatLowerLayersWrote)
{
    Slots slots;
    ValueArray& defaults = slots.Values({1, 1, 1}, kIdentity, 1, 1);
    // Length 2 on purpose: if the copy were normalised, z would come out as 1.
    const float4 unnormalised{0, 0, 2, 0};
    ValueArray& first = slots.Values({3, 5, 7}, unnormalised, 3, 3);
    ValueArray& output = slots.Values();
    // The opposite sense to the mixer's output mask: here 1 means that no layer has written the
    // slot yet, and a write clears it.
    ValueArrayMask& pending = slots.Mask(1);

    // Weight 1, override: a plain copy, the quaternion not renormalised.
    BlendLayerValues(defaults, first, slots.Mask(1), false, output, pending, 1.0f);
    ExpectNear(output.m_PositionValues[0], {3, 5, 7});
    ExpectNear(output.m_QuaternionValues[0], unnormalised);
    EXPECT_EQ(output.m_IntValues[0], 3);
    EXPECT_EQ(pending.m_FloatValues[0], 0);

    // Weight 0.5 over the written slot: halfway for numbers, the lower int stays.
    ValueArray& second = slots.Values({5, 5, 5}, kQuarterTurnZ, 7, 8);
    ValueArray& half = slots.Values();
    ValueArrayMask& halfPending = slots.Mask(1);
    BlendLayerValues(defaults, first, slots.Mask(1), false, half, halfPending, 1.0f);
    // The first layer left a quaternion of length 2. Starting from identity instead makes the
    // halfway rotation below easy to state.
    half.m_QuaternionValues[0] = kIdentity;
    BlendLayerValues(defaults, second, slots.Mask(1), false, half, halfPending, 0.5f);
    ExpectNear(half.m_PositionValues[0], {4, 5, 6});
    EXPECT_NEAR(half.m_FloatValues[0], 5.0f, kTolerance);
    EXPECT_EQ(half.m_IntValues[0], 3);
    const float eighth = 0.38268343f; // sin of an eighth turn's half angle
    // Halfway from identity to 90 degrees is 45 degrees, so z and w are the sine and cosine of
    // 22.5 degrees.
    ExpectNear(half.m_QuaternionValues[0], float4{0, 0, eighth, 0.92387953f});
    BlendLayerValues(defaults, second, slots.Mask(1), false, half, halfPending, 0.51f);
    EXPECT_EQ(half.m_IntValues[0], 8);

    // Additive from a pending slot: default plus w times the layer; the rotation scaled by w.
    ValueArray& added = slots.Values();
    ValueArrayMask& addedPending = slots.Mask(1);
    BlendLayerValues(defaults, second, slots.Mask(1), true, added, addedPending, 0.5f);
    ExpectNear(added.m_PositionValues[0], {3.5f, 3.5f, 3.5f});
    EXPECT_NEAR(added.m_FloatValues[0], 4.5f, kTolerance);
    // The ratio z / w is the tangent of the half angle and ignores the quaternion's length. It
    // drops from 1 to 0.5, which is a turn of about 53 degrees and not 45: the weight scales the
    // tangent, not the angle.
    EXPECT_NEAR(added.m_QuaternionValues[0].z / added.m_QuaternionValues[0].w, 0.5f * kQuarterTurnZ.z / kQuarterTurnZ.w, kTolerance);

    // A slot no layer writes stays pending and is unmarked after the inversion.
    ValueArrayMask& floatsOnly = slots.Mask(0);
    floatsOnly.m_FloatValues[0] = 1;
    ValueArrayMask& partPending = slots.Mask(1);
    // The output is thrown away; only what happens to the pending mask matters here.
    BlendLayerValues(defaults, second, floatsOnly, false, slots.Values(), partPending, 1.0f);
    InvertValueArrayMask(partPending);
    EXPECT_EQ(partPending.m_FloatValues[0], 1);
    EXPECT_EQ(partPending.m_PositionValues[0], 0);
    EXPECT_EQ(partPending.m_IntValues[0], 0);
}

// Deltas against a reference, added back by an additive layer of weight 1; the loop blend closes the cycle.
TEST(GaitmorValueBlend, ReferenceDeltasAndLoopBlending)
{
    Slots slots;
    // Unit length, since 0.04 + 0.01 + 0.09 + 0.86 = 1. Its axis is not z, so it does not commute
    // with the reference's turn, and the round trip below fails if delta and add-back multiply on
    // different sides.
    const float4 tilted{0.2f, 0.1f, 0.3f, 0.92736185f};
    ValueArray& reference = slots.Values({1, 2, 3}, kQuarterTurnZ, 2, 4);
    ValueArray& values = slots.Values({4, 4, 4}, tilted, 5, 9);
    // Works in place: values turns into its difference from reference, (4, 4, 4) - (1, 2, 3) = (3,
    // 2, 1). The int has no delta and keeps its 9.
    SubtractReferenceValues(reference, values, slots.Mask(1));
    ExpectNear(values.m_PositionValues[0], {3, 2, 1});
    EXPECT_NEAR(values.m_FloatValues[0], 3.0f, kTolerance);
    EXPECT_EQ(values.m_IntValues[0], 9);
    ValueArray& output = slots.Values();
    // The reference stands in as the defaults and the new pending mask is all 1, so each slot
    // starts from the reference before the delta is added back.
    BlendLayerValues(reference, values, slots.Mask(1), true, output, slots.Mask(1), 1.0f);
    ExpectNear(output.m_PositionValues[0], {4, 4, 4});
    ExpectNear(output.m_QuaternionValues[0], tilted);

    ValueArray& start = slots.Values({0, 0, 0}, kIdentity, 0, 0);
    ValueArray& stop = slots.Values({2, 0, 0}, kQuarterTurnZ, 1, 0);
    for (const float t : {0.0f, 1.0f})
    {
        SCOPED_TRACE(t);
        // Made anew for each t because the blend changes it in place. It equals stop, the pose at
        // the end of the cycle: t = 0 leaves it alone, t = 1 removes the whole stop - start
        // difference and lands on start.
        ValueArray& looped = slots.Values({2, 0, 0}, kQuarterTurnZ, 1, 3);
        LoopBlendValues(start, stop, looped, slots.Mask(1), t);
        ExpectNear(looped.m_PositionValues[0], t == 0.0f ? float3{2, 0, 0} : float3{0, 0, 0});
        ExpectNear(looped.m_QuaternionValues[0], t == 0.0f ? kQuarterTurnZ : kIdentity);
        EXPECT_NEAR(looped.m_FloatValues[0], t == 0.0f ? 1.0f : 0.0f, kTolerance);
    }
}
