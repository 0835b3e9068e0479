/*
 * Checks the arithmetic on human poses: masks, copying, adding, weighting, accumulating, blending
 * and mirroring. MakePose fills whole poses from a seed, the operation under test runs on them,
 * and the result is compared with formulas written out in the test or with a freshly made pose of
 * the same seed, which works because MakePose is deterministic. Fields the operations must leave
 * alone go through ExpectKeptOutFieldsEqual, and bytes are compared where a value must be copied
 * exactly rather than recomputed. Accumulation needs its calls in order: clear, accumulate,
 * finish.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"

using namespace gaitmor;
using namespace gaitmor::human;
using gaitmor::math::float3;
using gaitmor::math::float4;
using gaitmor::math::xform;

namespace
{
constexpr float kTolerance = 2e-5f;

// Works in double and rounds to float at the end, so the expected values carry little rounding
// error of their own. The input must not be all zero; MakePose passes w = 0.9.
float4 Normalized(double x, double y, double z, double w)
{
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    return float4{float(x / n), float(y / n), float(z / n), float(w / n)};
}

// A pose with every field distinct: rotations normalised, scales not one, look-at and hand extras set
// so that a test sees any operation that touches them.
HumanPose MakePose(float seed)
{
    HumanPose p;
    // For seed 0.4 and the root's k = 0.3 this gives t = (0.7, 0.5, 0.15) and s = (1.03, 1, 0.98).
    // The fourth component of t and s is set too, since comparisons over sizeof(xform) read it.
    auto makeX = [&](float k) {
        xform x;
        x.t = float3{seed + k, 2.0f * seed - k, 0.5f * k, 0.0f};
        x.q = Normalized(0.1 * k + seed, -0.2 * seed, 0.3 + 0.05 * k, 0.9);
        x.s = float3{1.0f + 0.1f * k, 1.0f, 1.0f - 0.05f * seed, 1.0f};
        return x;
    };
    p.m_RootX = makeX(0.3f);
    p.m_LookAtPosition = float3{seed, seed + 1.0f, seed + 2.0f, 0.0f};
    p.m_LookAtWeight = float4{0.1f, 0.2f, 0.3f, 0.4f};
    for (int i = 0; i < kGoalCount; ++i)
    {
        p.m_GoalArray[i].m_X = makeX(1.0f + float(i));
        p.m_GoalArray[i].m_WeightT = 0.25f * float(i);
        p.m_GoalArray[i].m_WeightR = 0.5f + 0.1f * float(i);
        p.m_GoalArray[i].m_HintT = float3{float(i), seed, 1.0f, 0.0f};
        p.m_GoalArray[i].m_HintWeightT = 0.75f;
    }
    for (HandPose* hand : {&p.m_LeftHandPose, &p.m_RightHandPose})
    {
        hand->m_GrabX = makeX(7.0f);
        // The slopes differ in size and sign between the hands, so swapped hands show up in these
        // values; the grab transform and the extras are the same for both.
        for (int i = 0; i < kHandDoFCount; ++i)
            hand->m_DoFArray[i] = (hand == &p.m_LeftHandPose ? 0.01f : -0.02f) * float(i + 1) + seed;
        hand->m_Override = 0.1f;
        hand->m_CloseOpen = 0.2f;
        hand->m_InOut = 0.3f;
        hand->m_Grab = 0.4f;
    }
    for (int i = 0; i < kBodyDoFCount; ++i)
        p.m_DoFArray[i] = 0.013f * float(i) - 0.3f + seed;
    for (int i = 0; i < kTranslationDoFCount; ++i)
        p.m_TDoFArray[i] = float3{0.1f * float(i) + seed, -0.2f * float(i), 0.3f, 0.0f};
    return p;
}

// Takes unit quaternions and ignores their sign, since q and -q rotate alike. The tolerance is on
// the cosine of half the angle: 2e-5 lets through about 0.7 degrees.
bool SameRotation(const float4& a, const float4& b, float tolerance = kTolerance)
{
    const double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    return std::fabs(std::fabs(dot) - 1.0) < tolerance;
}

void ExpectNear3(const float3& a, const float3& b, float tolerance = kTolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectNear4(const float4& a, const float4& b, float tolerance = kTolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

void ExpectIdentity(const xform& x)
{
    ExpectNear3(x.t, float3{});
    ExpectNear4(x.q, float4{0.0f, 0.0f, 0.0f, 1.0f});
    ExpectNear3(x.s, float3{1.0f, 1.0f, 1.0f, 0.0f});
}

// Stricter than ==: it tells 0 from -0 and sees padding bytes, so it suits only types without
// padding.
bool SameBytes(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

// Member by member: a goal has padding between its weights and its hint, whose bytes are anything.
bool SameGoals(const HumanGoal (&a)[kGoalCount], const HumanGoal (&b)[kGoalCount])
{
    for (int i = 0; i < kGoalCount; ++i)
    {
        if (!SameBytes(&a[i].m_X, &b[i].m_X, sizeof(a[i].m_X)) || !SameBytes(&a[i].m_WeightT, &b[i].m_WeightT, sizeof(float)) ||
            !SameBytes(&a[i].m_WeightR, &b[i].m_WeightR, sizeof(float)) || !SameBytes(&a[i].m_HintT, &b[i].m_HintT, sizeof(a[i].m_HintT)) ||
            !SameBytes(&a[i].m_HintWeightT, &b[i].m_HintWeightT, sizeof(float)))
            return false;
    }
    return true;
}

// Hands are compared as whole structs, which holds only while HandPose has no padding; goals do
// have some and go through SameGoals.
bool SamePose(const HumanPose& a, const HumanPose& b)
{
    return SameBytes(&a.m_RootX, &b.m_RootX, sizeof(a.m_RootX)) && SameBytes(&a.m_LookAtPosition, &b.m_LookAtPosition, sizeof(a.m_LookAtPosition)) &&
           SameBytes(&a.m_LookAtWeight, &b.m_LookAtWeight, sizeof(a.m_LookAtWeight)) && SameGoals(a.m_GoalArray, b.m_GoalArray) &&
           SameBytes(&a.m_LeftHandPose, &b.m_LeftHandPose, sizeof(a.m_LeftHandPose)) &&
           SameBytes(&a.m_RightHandPose, &b.m_RightHandPose, sizeof(a.m_RightHandPose)) &&
           SameBytes(a.m_DoFArray, b.m_DoFArray, sizeof(a.m_DoFArray)) && SameBytes(a.m_TDoFArray, b.m_TDoFArray, sizeof(a.m_TDoFArray));
}

// The fields outside the algebra: look-at, goal weights and hints, the hands' extras.
void ExpectKeptOutFieldsEqual(const HumanPose& a, const HumanPose& b)
{
    EXPECT_TRUE(SameBytes(&a.m_LookAtPosition, &b.m_LookAtPosition, sizeof(a.m_LookAtPosition)));
    EXPECT_TRUE(SameBytes(&a.m_LookAtWeight, &b.m_LookAtWeight, sizeof(a.m_LookAtWeight)));
    for (int i = 0; i < kGoalCount; ++i)
    {
        EXPECT_EQ(a.m_GoalArray[i].m_WeightT, b.m_GoalArray[i].m_WeightT);
        EXPECT_EQ(a.m_GoalArray[i].m_WeightR, b.m_GoalArray[i].m_WeightR);
        EXPECT_TRUE(SameBytes(&a.m_GoalArray[i].m_HintT, &b.m_GoalArray[i].m_HintT, sizeof(float3)));
        EXPECT_EQ(a.m_GoalArray[i].m_HintWeightT, b.m_GoalArray[i].m_HintWeightT);
    }
    for (int h = 0; h < 2; ++h)
    {
        const HandPose& x = h == 0 ? a.m_LeftHandPose : a.m_RightHandPose;
        const HandPose& y = h == 0 ? b.m_LeftHandPose : b.m_RightHandPose;
        EXPECT_TRUE(SameBytes(&x.m_GrabX, &y.m_GrabX, sizeof(xform)));
        EXPECT_EQ(x.m_Override, y.m_Override);
        EXPECT_EQ(x.m_CloseOpen, y.m_CloseOpen);
        EXPECT_EQ(x.m_InOut, y.m_InOut);
        EXPECT_EQ(x.m_Grab, y.m_Grab);
    }
}

// Bit layout the tests rely on: 0 is the root, 1 to 52 are muscles 0 to 51, 53 to 56 goals 0 to 3,
// 57 and 58 the left and right hand, 59 to 65 translation DoFs 0 to 6. A default mask must be
// empty, or bits not listed by the caller would be set.
HumanPoseMask MaskWith(std::initializer_list<int> bits)
{
    HumanPoseMask mask;
    for (int bit : bits)
        SetMaskBit(mask, bit, true);
    return mask;
}
} // namespace

TEST(GaitmorHumanPoseMask, FullMaskLayoutFootGoalsAndGoalOffsets)
{
    // The 66 bits fill two words of 32 and leave two for the third, so word2 is 3 and not all
    // ones. Bit 66 itself is past the end.
    const HumanPoseMask full = FullHumanPoseMask();
    EXPECT_EQ(full.word0, 0xFFFFFFFFu);
    EXPECT_EQ(full.word1, 0xFFFFFFFFu);
    EXPECT_EQ(full.word2, 3u);
    EXPECT_TRUE(MaskHasBit(full, kMaskBitCount - 1));
    EXPECT_FALSE(MaskHasBit(full, kMaskBitCount));

    EXPECT_TRUE(MaskHasLeftFootGoal(MaskWith({53})));
    EXPECT_FALSE(MaskHasRightFootGoal(MaskWith({53})));
    EXPECT_TRUE(MaskHasRightFootGoal(MaskWith({54})));
    EXPECT_FALSE(MaskHasLeftFootGoal(MaskWith({52, 54, 55})));

    // The stored single-precision value, not the nearest float to sqrt(1/2).
    EXPECT_EQ(GetGoalRotationOffset(2).x, 0.70710701f);
    EXPECT_NE(GetGoalRotationOffset(2).x, float(std::sqrt(0.5)));
    const float4 expected[kGoalCount] = {
        {0.5f, -0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f, 0.5f}, {0.70710701f, 0, 0.70710701f, 0}, {0, 0.70710701f, 0, 0.70710701f}};
    for (int i = 0; i < kGoalCount; ++i)
    {
        const float4 offset = GetGoalRotationOffset(i);
        // The stored value lies only about 2e-7 above the square root, well inside kTolerance, so
        // a tolerant comparison couldn't tell the two apart.
        EXPECT_TRUE(SameBytes(&expected[i], &offset, sizeof(float4))) << "goal " << i;
    }
}

TEST(GaitmorHumanPoseAlgebra, InitResetAndCopies)
{
    HumanPose pose = MakePose(0.4f);
    // Starting from a filled pose exposes a field that InitHumanPose skips; unlike ResetHumanPose
    // below, it also restores look-at, weights, hints and hand extras.
    InitHumanPose(pose);
    const HumanPose fresh;
    EXPECT_TRUE(SamePose(pose, fresh));

    pose = MakePose(0.4f);
    const HumanPose before = pose;
    ResetHumanPose(pose);
    ExpectKeptOutFieldsEqual(pose, before);
    ExpectIdentity(pose.m_RootX);
    ExpectIdentity(pose.m_GoalArray[3].m_X);
    EXPECT_EQ(pose.m_DoFArray[51], 0.0f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[19], 0.0f);
    EXPECT_EQ(pose.m_TDoFArray[6].x, 0.0f);

    // Flag bit 0 keeps the destination's transforms; the values are copied either way.
    const HumanPose source = MakePose(0.9f);
    HumanPose valuesOnly = MakePose(0.1f);
    CopyHumanPose(valuesOnly, source, kCopyValuesOnly);
    const HumanPose untouched = MakePose(0.1f);
    EXPECT_TRUE(SameBytes(&valuesOnly.m_RootX, &untouched.m_RootX, sizeof(xform)));
    EXPECT_TRUE(SameBytes(valuesOnly.m_DoFArray, source.m_DoFArray, sizeof(source.m_DoFArray)));

    HumanPose plain = MakePose(0.1f);
    HumanPose masked = MakePose(0.1f);
    CopyHumanPose(plain, source, 0);
    CopyHumanPoseMasked(masked, source, FullHumanPoseMask());
    EXPECT_TRUE(SamePose(plain, masked));
    ExpectKeptOutFieldsEqual(plain, MakePose(0.1f));

    // Word 2 = 1 drops TDoF 6 only: the per-part path, which clears what it does not copy.
    HumanPoseMask noLastTDoF = FullHumanPoseMask();
    // Word 2 starts at bit 64, so the value 1 keeps bit 64, which is translation DoF 64 - 59 = 5,
    // and clears bit 65.
    noLastTDoF.word2 = 1;
    HumanPose partial = MakePose(0.1f);
    CopyHumanPoseMasked(partial, source, noLastTDoF);
    EXPECT_TRUE(SameBytes(&partial.m_TDoFArray[5], &source.m_TDoFArray[5], sizeof(float3)));
    ExpectNear3(partial.m_TDoFArray[6], float3{}, 0.0f);
    EXPECT_TRUE(SameGoals(partial.m_GoalArray, plain.m_GoalArray));

    // Root, muscle 3, goal 2 and the right hand only.
    HumanPose few = MakePose(0.1f);
    CopyHumanPoseMasked(few, source, MaskWith({0, 4, 55, 58}));
    EXPECT_TRUE(SameBytes(&few.m_RootX, &source.m_RootX, sizeof(xform)));
    EXPECT_EQ(few.m_DoFArray[3], source.m_DoFArray[3]);
    // Parts outside the mask are cleared, not left at the destination's value;
    // BlendHumanPoseMasked further down does the opposite and keeps them.
    EXPECT_EQ(few.m_DoFArray[2], 0.0f);
    ExpectIdentity(few.m_GoalArray[1].m_X);
    EXPECT_TRUE(SameBytes(&few.m_GoalArray[2].m_X, &source.m_GoalArray[2].m_X, sizeof(xform)));
    EXPECT_EQ(few.m_LeftHandPose.m_DoFArray[5], 0.0f);
    EXPECT_EQ(few.m_RightHandPose.m_DoFArray[5], source.m_RightHandPose.m_DoFArray[5]);
    ExpectKeptOutFieldsEqual(few, MakePose(0.1f));
}

TEST(GaitmorHumanPoseAlgebra, AddSubtractAndWeightAgainstPlainFormulas)
{
    const HumanPose a = MakePose(0.2f);
    const HumanPose b = MakePose(-0.5f);

    HumanPose self = MakePose(0.7f);
    // The destination comes first, then the pose, then the reference it is taken relative to.
    // Subtracting a pose from itself must give exactly 0 for the muscles, as x - x has no
    // rounding, while the transforms are checked within the tolerance.
    SubtractHumanPose(self, a, a);
    ExpectIdentity(self.m_RootX);
    for (const HumanGoal& goal : self.m_GoalArray)
        ExpectIdentity(goal.m_X);
    for (float v : self.m_DoFArray)
        EXPECT_EQ(v, 0.0f);
    ExpectKeptOutFieldsEqual(self, MakePose(0.7f));

    // a followed by b, then taken relative to a again, gives b back (unit scales).
    HumanPose unitA = a, unitB = b;
    // Only the root's scale is made one, because the root's is the only transform checked after
    // the round trip.
    unitA.m_RootX.s = unitB.m_RootX.s = float3{1, 1, 1, 1};
    HumanPose sum = MakePose(0.0f), back = MakePose(0.0f);
    AddHumanPose(sum, unitA, unitB);
    EXPECT_FLOAT_EQ(sum.m_DoFArray[10], a.m_DoFArray[10] + b.m_DoFArray[10]);
    SubtractHumanPose(back, sum, unitA);
    ExpectNear3(back.m_RootX.t, unitB.m_RootX.t, 1e-4f);
    EXPECT_TRUE(SameRotation(back.m_RootX.q, unitB.m_RootX.q));
    EXPECT_NEAR(back.m_TDoFArray[4].x, b.m_TDoFArray[4].x, 1e-6f);

    // Weight: translation and values scaled, rotation (w·xyz, w) normalised, scale one.
    const float w = 0.3f;
    HumanPose weighted = MakePose(0.0f);
    // Scaling xyz while keeping w scales the tangent of the half angle, not the angle: at 0.3 a 90
    // degree turn becomes 2·atan(0.3), about 33.4 degrees, and not 27.
    WeightHumanPose(weighted, a, w);
    const float4& q = a.m_GoalArray[1].m_X.q;
    ExpectNear4(weighted.m_GoalArray[1].m_X.q, Normalized(double(w) * q.x, double(w) * q.y, double(w) * q.z, q.w));
    ExpectNear3(weighted.m_RootX.t, float3{w * a.m_RootX.t.x, w * a.m_RootX.t.y, w * a.m_RootX.t.z, 0});
    ExpectNear3(weighted.m_RootX.s, float3{1, 1, 1, 0}, 0.0f);
    EXPECT_FLOAT_EQ(weighted.m_LeftHandPose.m_DoFArray[7], w * a.m_LeftHandPose.m_DoFArray[7]);
    ExpectKeptOutFieldsEqual(weighted, MakePose(0.0f));

    // A half turn weighted by 0 is no rotation, not a zero quaternion.
    HumanPose halfTurn;
    halfTurn.m_RootX.q = float4{1, 0, 0, 0};
    // The scaled rotation is (0·1, 0, 0, 0), whose length is zero, so normalising it would divide
    // by zero; the result has to be the identity.
    WeightHumanPose(weighted, halfTurn, 0.0f);
    ExpectNear4(weighted.m_RootX.q, float4{0, 0, 0, 1});
}

TEST(GaitmorHumanPoseAlgebra, AccumulateAndFinish)
{
    const HumanPose pose = MakePose(0.6f);
    HumanPose acc = MakePose(0.1f);
    // The accumulator starts from a zero quaternion, not the identity, because it holds a sum; an
    // identity start would pull the result towards no rotation.
    ClearHumanPoseAccumulator(acc);
    ExpectNear4(acc.m_RootX.q, float4{}, 0.0f);
    ExpectKeptOutFieldsEqual(acc, MakePose(0.1f));

    // One pose at 0.5, finished with total 0.5: halfway between the identity and the pose.
    AccumulateHumanPose(acc, pose, 0.5f);
    // The finish step tops the total up to 1 with the identity: here 1 - 0.5 = 0.5 is added to w
    // before normalising. Translations and muscles get nothing added, as their neutral value is 0,
    // and stay at half the pose.
    FinishHumanPoseAccumulation(acc, 0.5f);
    for (int g = -1; g < kGoalCount; ++g)
    {
        const xform& source = g < 0 ? pose.m_RootX : pose.m_GoalArray[g].m_X;
        const xform& result = g < 0 ? acc.m_RootX : acc.m_GoalArray[g].m_X;
        const float4& q = source.q;
        ExpectNear4(result.q, Normalized(0.5 * q.x, 0.5 * q.y, 0.5 * q.z, 0.5 * q.w + 0.5));
        ExpectNear3(result.t, float3{0.5f * source.t.x, 0.5f * source.t.y, 0.5f * source.t.z, 0});
    }
    EXPECT_FLOAT_EQ(acc.m_DoFArray[20], 0.5f * pose.m_DoFArray[20]);
    EXPECT_FLOAT_EQ(acc.m_TDoFArray[2].x, 0.5f * pose.m_TDoFArray[2].x);

    // q and -q accumulate to the same rotation: the second is brought to the first one's side.
    HumanPose negated = pose;
    negated.m_RootX.q = float4{-pose.m_RootX.q.x, -pose.m_RootX.q.y, -pose.m_RootX.q.z, -pose.m_RootX.q.w};
    HumanPose twice, mixed;
    ClearHumanPoseAccumulator(twice);
    ClearHumanPoseAccumulator(mixed);
    AccumulateHumanPose(twice, pose, 0.4f);
    AccumulateHumanPose(twice, pose, 0.6f);
    AccumulateHumanPose(mixed, pose, 0.4f);
    // Without bringing the signs to one side the sum would be 0.4q - 0.6q = -0.2q, a shrunken
    // quaternion instead of q. The sign kept is that of the first pose, which the final signed
    // comparison confirms.
    AccumulateHumanPose(mixed, negated, 0.6f);
    ExpectNear4(twice.m_RootX.q, mixed.m_RootX.q);
    FinishHumanPoseAccumulation(mixed, 1.0f);
    ExpectNear4(mixed.m_RootX.q, pose.m_RootX.q);
}

TEST(GaitmorHumanPoseAlgebra, BlendMaskedAtZeroOneAndBetween)
{
    const HumanPose source = MakePose(0.8f);
    const HumanPose start = MakePose(-0.3f);
    // Root, muscles 0 and 1, goal 0, the left hand, and translation DoFs 0 and 6.
    const HumanPoseMask mask = MaskWith({0, 1, 2, 53, 57, 59, 65});

    // Weights that aren't above zero change nothing. NaN is listed because it fails every ordered
    // comparison: a check for weight <= 0 would let it through and spread it over the pose.
    for (float ignored : {0.0f, -1.0f, std::nanf("")})
    {
        HumanPose d = start;
        BlendHumanPoseMasked(d, source, mask, ignored);
        EXPECT_TRUE(SamePose(d, start)) << ignored;
    }

    HumanPose full = start;
    // Weight 1 must return the source's exact bytes, which d + (s - d) in floats doesn't guarantee
    // because the difference is rounded.
    BlendHumanPoseMasked(full, source, mask, 1.0f);
    EXPECT_TRUE(SameBytes(&full.m_RootX, &source.m_RootX, sizeof(xform)));
    EXPECT_TRUE(SameBytes(&full.m_GoalArray[0].m_X, &source.m_GoalArray[0].m_X, sizeof(xform)));
    EXPECT_TRUE(SameBytes(&full.m_GoalArray[1].m_X, &start.m_GoalArray[1].m_X, sizeof(xform)));
    EXPECT_EQ(full.m_DoFArray[1], source.m_DoFArray[1]);
    EXPECT_EQ(full.m_DoFArray[2], start.m_DoFArray[2]);
    EXPECT_TRUE(SameBytes(full.m_LeftHandPose.m_DoFArray, source.m_LeftHandPose.m_DoFArray, sizeof(float) * kHandDoFCount));
    EXPECT_TRUE(SameBytes(full.m_RightHandPose.m_DoFArray, start.m_RightHandPose.m_DoFArray, sizeof(float) * kHandDoFCount));
    EXPECT_TRUE(SameBytes(&full.m_TDoFArray[6], &source.m_TDoFArray[6], sizeof(float3)));
    EXPECT_TRUE(SameBytes(&full.m_TDoFArray[1], &start.m_TDoFArray[1], sizeof(float3)));
    ExpectKeptOutFieldsEqual(full, start);

    const double w = 0.25;
    HumanPose between = start;
    HumanPose flipped = source; // the far-side sign of a rotation must not change the blend
    flipped.m_RootX.q = float4{-source.m_RootX.q.x, -source.m_RootX.q.y, -source.m_RootX.q.z, -source.m_RootX.q.w};
    // The unflipped source and the start lie on the same side: before normalising, their root
    // quaternions have a dot product of about 0.68. The expected value can therefore interpolate
    // straight between them, while the blend receives the negated one and has to turn it back.
    BlendHumanPoseMasked(between, flipped, mask, float(w));
    const float4& dq = start.m_RootX.q;
    const float4& sq = source.m_RootX.q;
    ExpectNear4(between.m_RootX.q, Normalized(dq.x + w * (sq.x - dq.x), dq.y + w * (sq.y - dq.y), dq.z + w * (sq.z - dq.z),
                                              dq.w + w * (sq.w - dq.w)));
    EXPECT_NEAR(between.m_RootX.t.y, (1 - w) * start.m_RootX.t.y + w * source.m_RootX.t.y, kTolerance);
    EXPECT_NEAR(between.m_RootX.s.x, (1 - w) * start.m_RootX.s.x + w * source.m_RootX.s.x, kTolerance);
    EXPECT_NEAR(between.m_DoFArray[0], (1 - w) * start.m_DoFArray[0] + w * source.m_DoFArray[0], kTolerance);
    EXPECT_EQ(between.m_DoFArray[2], start.m_DoFArray[2]);
    EXPECT_NEAR(between.m_LeftHandPose.m_DoFArray[3],
                (1 - w) * start.m_LeftHandPose.m_DoFArray[3] + w * source.m_LeftHandPose.m_DoFArray[3], kTolerance);
    EXPECT_NEAR(between.m_TDoFArray[0].x, (1 - w) * start.m_TDoFArray[0].x + w * source.m_TDoFArray[0].x, kTolerance);
    EXPECT_TRUE(SameBytes(&between.m_GoalArray[3].m_X, &start.m_GoalArray[3].m_X, sizeof(xform)));
}

TEST(GaitmorHumanPoseAlgebra, AdditiveMaskedAndApplyMask)
{
    const HumanPose source = MakePose(0.5f);
    const HumanPose start = MakePose(-0.2f);
    const HumanPoseMask mask = MaskWith({0, 10, 58, 60});
    const double w = 0.5;

    HumanPose d = start;
    AddHumanPoseMasked(d, source, mask, 0.0f);
    EXPECT_TRUE(SamePose(d, start));

    AddHumanPoseMasked(d, source, mask, float(w));
    // Additive: the start keeps its full value and w times the source goes on top, with no (1 - w)
    // factor.
    EXPECT_NEAR(d.m_DoFArray[9], start.m_DoFArray[9] + w * source.m_DoFArray[9], kTolerance);
    EXPECT_EQ(d.m_DoFArray[8], start.m_DoFArray[8]);
    EXPECT_NEAR(d.m_RightHandPose.m_DoFArray[0], start.m_RightHandPose.m_DoFArray[0] + w * source.m_RightHandPose.m_DoFArray[0],
                kTolerance);
    EXPECT_EQ(d.m_LeftHandPose.m_DoFArray[0], start.m_LeftHandPose.m_DoFArray[0]);
    EXPECT_NEAR(d.m_TDoFArray[1].y, start.m_TDoFArray[1].y + w * source.m_TDoFArray[1].y, kTolerance);
    EXPECT_EQ(d.m_TDoFArray[0].y, start.m_TDoFArray[0].y);
    EXPECT_TRUE(SameBytes(&d.m_GoalArray[0].m_X, &start.m_GoalArray[0].m_X, sizeof(xform)));
    ExpectKeptOutFieldsEqual(d, start);

    // Root: t += rotate(d.q, w·s.t·d.s), q = d.q·normalize(w·s.q.xyz, s.q.w), scale kept.
    const xform& r = start.m_RootX;
    const xform& s = source.m_RootX;
    // The offset is scaled by the destination's scale before it is rotated; as the x, y and z
    // scales are unequal, the other order would give a different result.
    const double ox = w * s.t.x * r.s.x, oy = w * s.t.y * r.s.y, oz = w * s.t.z * r.s.z;
    // v + 2w(u x v) + 2 u x (u x v) with the double-precision rotation.
    const double ux = r.q.x, uy = r.q.y, uz = r.q.z, qw = r.q.w;
    const double cx = uy * oz - uz * oy, cy = uz * ox - ux * oz, cz = ux * oy - uy * ox;
    const double ccx = uy * cz - uz * cy, ccy = uz * cx - ux * cz, ccz = ux * cy - uy * cx;
    ExpectNear3(d.m_RootX.t, float3{float(r.t.x + ox + 2 * (qw * cx + ccx)), float(r.t.y + oy + 2 * (qw * cy + ccy)),
                                    float(r.t.z + oz + 2 * (qw * cz + ccz)), 0},
                1e-4f);
    const float4 wq = Normalized(w * s.q.x, w * s.q.y, w * s.q.z, s.q.w);
    // The quaternion product written out, with the added rotation on the right, so it acts in the
    // destination's own frame.
    const float4 expected{float(qw * wq.x + ux * wq.w + uy * wq.z - uz * wq.y), float(qw * wq.y - ux * wq.z + uy * wq.w + uz * wq.x),
                          float(qw * wq.z + ux * wq.y - uy * wq.x + uz * wq.w), float(qw * wq.w - ux * wq.x - uy * wq.y - uz * wq.z)};
    ExpectNear4(d.m_RootX.q, expected);
    EXPECT_TRUE(SameBytes(&d.m_RootX.s, &r.s, sizeof(float3)));

    HumanPose masked = MakePose(0.3f);
    // Keeps the root, muscle 51, goal 3, the left hand and translation DoF 6. The kept values are
    // well away from 0 before the call, such as 0.663 for muscle 51, so the checks against 0 tell
    // kept from cleared.
    ApplyHumanPoseMask(masked, MaskWith({0, 52, 56, 57, 65}));
    const HumanPose unmasked = MakePose(0.3f);
    EXPECT_TRUE(SameBytes(&masked.m_RootX, &unmasked.m_RootX, sizeof(xform)));
    ExpectIdentity(masked.m_GoalArray[0].m_X);
    EXPECT_NE(masked.m_GoalArray[3].m_X.t.x, 0.0f);
    EXPECT_EQ(masked.m_DoFArray[50], 0.0f);
    EXPECT_NE(masked.m_DoFArray[51], 0.0f);
    EXPECT_NE(masked.m_LeftHandPose.m_DoFArray[4], 0.0f);
    EXPECT_EQ(masked.m_RightHandPose.m_DoFArray[4], 0.0f);
    EXPECT_EQ(masked.m_TDoFArray[5].x, 0.0f);
    EXPECT_NE(masked.m_TDoFArray[6].x, 0.0f);
    ExpectKeptOutFieldsEqual(masked, MakePose(0.3f));
}

TEST(GaitmorHumanPoseAlgebra, MirrorSwapsSidesAndTwiceRestores)
{
    const HumanPose pose = MakePose(0.35f);
    HumanPose once = pose;
    MirrorHumanPose(once);

    // Seed 0.35 puts the muscle values at 0.05 and above, so none is 0 and a change of sign is
    // visible.
    EXPECT_EQ(once.m_DoFArray[0], pose.m_DoFArray[0]);
    EXPECT_EQ(once.m_DoFArray[1], -pose.m_DoFArray[1]);
    EXPECT_EQ(once.m_DoFArray[14], pose.m_DoFArray[14]); // eye muscles negate in place: 12 +, 13 -, 14 +
    EXPECT_EQ(once.m_DoFArray[17], -pose.m_DoFArray[17]);
    EXPECT_EQ(once.m_DoFArray[18], pose.m_DoFArray[26]);
    // The four checks sit at the ends of two exchanged ranges: 18 to 25 with 26 to 33, a distance
    // of 8, and 34 to 42 with 43 to 51, a distance of 9. These muscles keep their sign when
    // swapped.
    EXPECT_EQ(once.m_DoFArray[33], pose.m_DoFArray[25]);
    EXPECT_EQ(once.m_DoFArray[34], pose.m_DoFArray[43]);
    EXPECT_EQ(once.m_DoFArray[51], pose.m_DoFArray[42]);
    EXPECT_EQ(once.m_LeftHandPose.m_DoFArray[2], pose.m_RightHandPose.m_DoFArray[2]);
    // A reflection across x negates the x of a position and leaves its y, as the translation DoFs
    // below show for the pairs 3/4 and 5/6.
    EXPECT_EQ(once.m_RootX.t.x, -pose.m_RootX.t.x);
    EXPECT_EQ(once.m_RootX.q.y, -pose.m_RootX.q.y);
    EXPECT_EQ(once.m_GoalArray[0].m_X.t.x, -pose.m_GoalArray[1].m_X.t.x);
    EXPECT_EQ(once.m_TDoFArray[3].x, -pose.m_TDoFArray[4].x);
    EXPECT_EQ(once.m_TDoFArray[6].y, pose.m_TDoFArray[5].y);
    EXPECT_EQ(once.m_TDoFArray[0].x, -pose.m_TDoFArray[0].x);
    ExpectKeptOutFieldsEqual(once, pose);

    HumanPose twice = once;
    MirrorHumanPose(twice);
    // Swaps and sign changes don't round, so two mirrorings restore the bytes exactly.
    EXPECT_TRUE(SameBytes(twice.m_DoFArray, pose.m_DoFArray, sizeof(pose.m_DoFArray)));
    EXPECT_TRUE(SameBytes(twice.m_LeftHandPose.m_DoFArray, pose.m_LeftHandPose.m_DoFArray, sizeof(float) * kHandDoFCount));
    EXPECT_TRUE(SameBytes(&twice.m_RootX, &pose.m_RootX, sizeof(xform)));
    for (int i = 0; i < kTranslationDoFCount; ++i)
        ExpectNear3(twice.m_TDoFArray[i], pose.m_TDoFArray[i], 0.0f);
    // A goal comes back turned by the half turn squared: the same rotation, negated.
    for (int i = 0; i < kGoalCount; ++i)
    {
        ExpectNear3(twice.m_GoalArray[i].m_X.t, pose.m_GoalArray[i].m_X.t, 0.0f);
        // Squaring a half turn such as (0, 1, 0, 0) gives (0, 0, 0, -1), which is why this
        // comparison has to ignore the sign.
        EXPECT_TRUE(SameRotation(twice.m_GoalArray[i].m_X.q, pose.m_GoalArray[i].m_X.q)) << "goal " << i;
    }
}
