/*
 * Checks how motion outputs are combined in three ways: a weighted sum over inputs, a blend of one
 * layer over a result, and a plain copy. The sum has a fixed order: clear the accumulator, add
 * each input with its weight, then normalize once with the total weight. In all three, the root
 * motion flag, the human flag and the pose mask decide which parts of the output take part. Moving
 * supplies inputs whose fields follow from one number, so expected results can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/MotionOutputBlend.h"
#include "Runtime/Animation/gaitmor/XformKernels.h"

using namespace gaitmor;
using math::float3;
using math::float4;
using math::xform;

namespace
{
constexpr float kTolerance = 1e-5f;

// Selects the two foot goals and nothing else, so a test can change the feet while the body stays
// as it was.
HumanPoseMask FootMasks()
{
    HumanPoseMask mask;
    human::SetMaskBit(mask, human::kMaskFirstGoalBit + human::kLeftFootGoal, true);
    human::SetMaskBit(mask, human::kMaskFirstGoalBit + human::kRightFootGoal, true);
    return mask;
}

// The reset comes first so that fields not assigned here have defined values. The factors differ
// between fields to expose mix-ups: base 4 gives a left foot speed of 4 and a right foot speed of
// 12.
MotionOutput Moving(float base, const float4& rotation)
{
    MotionOutput m;
    ResetMotionOutput(m);
    m.velocity = {base, 2 * base, 0, 0};
    m.angularVelocity = {0, base, 0, 0};
    m.gravityWeight = base;
    m.rootXZWeight = base;
    for (xform* x : {&m.bodyX, &m.motionX, &m.motionStartX, &m.motionStopX, &m.leftFootDeltaX, &m.rightFootDeltaX, &m.targetX})
    {
        x->t = float3{base, -base, 3 * base, 0};
        x->q = rotation;
    }
    m.leftFootSpeed = base;
    m.leftFootAngularSpeed = 2 * base;
    m.rightFootSpeed = 3 * base;
    m.rightFootAngularSpeed = base;
    return m;
}

void ExpectRotation(const float4& q, const float4& expected, const char* what)
{
    // q and -q are one rotation.
    const float sign = (q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w) < 0 ? -1.0f : 1.0f;
    // The expected rotation is taken as it stands and q is flipped when needed: (0, 0, 0, -1)
    // against (0, 0, 0, 1) has dot -1 and so passes.
    EXPECT_NEAR(q.x * sign, expected.x, kTolerance) << what;
    EXPECT_NEAR(q.y * sign, expected.y, kTolerance) << what;
    EXPECT_NEAR(q.z * sign, expected.z, kTolerance) << what;
    EXPECT_NEAR(q.w * sign, expected.w, kTolerance) << what;
}
} // namespace

TEST(GaitmorMotionBlend, OneInputAtHalfWeightHalvesPositionsAndKeepsIdentity)
{
    MotionOutput sum;
    ClearMotionAccumulator(sum);
    const MotionOutput input = Moving(2.0f, float4{0, 0, 0, 1});
    const HumanPoseMask mask = human::FullHumanPoseMask();
    AddMotionOutput(sum, input, true, true, mask, 0.5f);
    const float total = 0.5f;
    // Normalizing treats the parts differently. The body's x stays at 2 * 0.5 = 1 and the
    // velocity's y at 4 * 0.5 = 2, while the gravity weight becomes 2 * 0.5 / 0.5 = 2. Rotations
    // must come back at unit length although the weights add up to only 0.5.
    NormalizeMotionOutput(sum, true, true, mask, &total);
    ExpectRotation(sum.bodyX.q, float4{0, 0, 0, 1}, "body");
    ExpectRotation(sum.leftFootDeltaX.q, float4{0, 0, 0, 1}, "left foot");
    EXPECT_FLOAT_EQ(sum.bodyX.t.x, 1.0f);
    EXPECT_FLOAT_EQ(sum.velocity.y, 2.0f) << "velocities are not divided";
    EXPECT_FLOAT_EQ(sum.gravityWeight, 2.0f) << "gravity weight divided by the sum";
    EXPECT_FLOAT_EQ(sum.rootXZWeight, 2.0f);
}

TEST(GaitmorMotionBlend, OppositeSignsOfOneRotationAddOnOneSideAndFeetKeepTheFastest)
{
    const float4 q = math::QuatNormalize(float4{0.2f, 0.5f, -0.1f, 0.8f});
    const float4 minusQ{-q.x, -q.y, -q.z, -q.w};
    MotionOutput sum;
    ClearMotionAccumulator(sum);
    const HumanPoseMask mask = human::FullHumanPoseMask();
    MotionOutput slow = Moving(1.0f, q);
    MotionOutput fast = Moving(4.0f, minusQ);
    fast.leftFootAngularSpeed = 0.5f; // slower than the first input's 2
    AddMotionOutput(sum, slow, false, true, mask, 0.5f);
    AddMotionOutput(sum, fast, false, true, mask, 0.5f);
    // Measured before normalizing, which could hide a shortened sum. A plain sum would be 0.5 * q
    // - 0.5 * q = 0; with the second input flipped to the first one's side it is q, of length 1.
    const float length = std::sqrt(sum.bodyX.q.x * sum.bodyX.q.x + sum.bodyX.q.y * sum.bodyX.q.y + sum.bodyX.q.z * sum.bodyX.q.z +
                                   sum.bodyX.q.w * sum.bodyX.q.w);
    EXPECT_NEAR(length, 1.0f, kTolerance) << "q and -q never cancel";
    const float total = 1.0f;
    NormalizeMotionOutput(sum, false, true, mask, &total);
    ExpectRotation(sum.bodyX.q, q, "body");
    ExpectRotation(sum.rightFootDeltaX.q, q, "right foot");
    // Each speed keeps its own maximum without the weight, so the two left foot values come from
    // different inputs: 4 from the fast one and 2 from the slow one. For the right foot a weighted
    // mean would give 7.5 in place of 12.
    EXPECT_FLOAT_EQ(sum.leftFootSpeed, 4.0f);
    EXPECT_FLOAT_EQ(sum.leftFootAngularSpeed, 2.0f);
    EXPECT_FLOAT_EQ(sum.rightFootSpeed, 12.0f) << "the larger value, not the mean";
}

TEST(GaitmorMotionBlend, BlendAtFullWeightCopiesAndPartsFollowTheFlagsAndMask)
{
    const float4 q = math::QuatNormalize(float4{0.0f, 0.6f, 0.0f, 0.8f});
    const MotionOutput layer = Moving(3.0f, q);
    struct Case
    {
        bool rootMotion, isHuman;
        HumanPoseMask mask;
        bool coreChanges, feetChange, targetChanges;
    };
    // Root motion alone moves the core even with an empty mask. For a human the mask decides, so
    // foot bits alone leave the core unchanged. With neither flag set, a full mask has no effect.
    const Case cases[] = {
        {true, false, HumanPoseMask{}, true, false, false},
        {false, true, human::FullHumanPoseMask(), true, true, true},
        {false, true, FootMasks(), false, true, false},
        {false, false, human::FullHumanPoseMask(), false, false, false},
    };
    for (const Case& c : cases)
    {
        for (float weight : {1.0f, 0.5f})
        {
            MotionOutput output = Moving(1.0f, float4{0, 0, 0, 1});
            const MotionOutput before = output;
            BlendMotionOutput(output, layer, c.rootMotion, c.isHuman, c.mask, weight);
            const float expected = weight >= 1.0f ? 3.0f : 2.0f;
            EXPECT_FLOAT_EQ(output.bodyX.t.x, c.coreChanges ? expected : before.bodyX.t.x);
            EXPECT_FLOAT_EQ(output.velocity.x, c.coreChanges ? expected : before.velocity.x);
            EXPECT_FLOAT_EQ(output.leftFootDeltaX.t.x, c.feetChange ? expected : before.leftFootDeltaX.t.x);
            // The larger of 3 and 9 wins, so the result is 9 at half weight as well as at full
            // weight.
            EXPECT_FLOAT_EQ(output.rightFootSpeed, c.feetChange ? 9.0f : before.rightFootSpeed);
            EXPECT_FLOAT_EQ(output.targetX.t.x, c.targetChanges ? expected : before.targetX.t.x);
            // This weight follows the human flag alone: it changes in the feet-only case too,
            // where the core does not.
            EXPECT_FLOAT_EQ(output.rootXZWeight, c.isHuman ? expected : before.rootXZWeight);
            if (weight >= 1.0f && c.coreChanges)
                ExpectRotation(output.motionX.q, q, "copied");
        }
    }
}

TEST(GaitmorMotionBlend, CopyOfAGenericPlayableWithoutRootMotionCopiesNothing)
{
    MotionOutput destination = Moving(1.0f, float4{0, 0, 0, 1});
    destination.deltaTime = 0.25f;
    MotionOutput source = Moving(5.0f, float4{0, 0, 0, 1});
    source.deltaTime = 1.0f;
    // Even a full mask lets nothing through while both flags are false.
    CopyMotionOutput(destination, source, false, false, human::FullHumanPoseMask());
    EXPECT_FLOAT_EQ(destination.bodyX.t.x, 1.0f);
    EXPECT_FLOAT_EQ(destination.rootXZWeight, 1.0f);
    CopyMotionOutput(destination, source, true, true, human::FullHumanPoseMask());
    EXPECT_FLOAT_EQ(destination.bodyX.t.x, 5.0f);
    EXPECT_FLOAT_EQ(destination.targetX.t.x, 5.0f);
    EXPECT_FLOAT_EQ(destination.deltaTime, 0.25f) << "the time step is never copied";
}
