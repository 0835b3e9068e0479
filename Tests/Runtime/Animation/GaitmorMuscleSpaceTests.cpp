/*
 * Checks the conversion between normalized muscle values and bone rotations, and the retargeting
 * of a whole human pose onto a skeleton. LimitUnproject and LimitProject map one value to an angle
 * and back, and MusclesToRotation and RotationToMuscles do so for the three axes of a node,
 * passing the rotation through the local pose. On top of these, RetargetToSkeleton folds the
 * muscles of missing bones, poses the limbs and places the hips. Most tests build a Rig and change
 * its axes, limits or bone indices in place before calling, so the order of those changes matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "Runtime/Animation/gaitmor/HumanCurveNames.h"
#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/MuscleSpace.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Tests/Runtime/Animation/HumanoidTestRig.h"

using namespace gaitmor;
using namespace gaitmor::human;
using gaitmor::math::float3;
using gaitmor::math::float4;
using gaitmor::math::xform;
using gaitmor::memory::ChainedAllocator;
using namespace gaitmor::human::rigtest;

namespace
{
void ExpectNear3(const float3& a, const float3& b, float tolerance = 2e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The dot product of two unit quaternions is the cosine of half the angle between them, and its
// absolute value makes q and -q equal. For a small angle d the shortfall from 1 is about d * d /
// 8, so the default tolerance accepts roughly 0.0126 radians.
void ExpectSameRotation(const float4& a, const float4& b, double tolerance = 2e-5)
{
    const double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0, tolerance) << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", "
                                                << b.y << ", " << b.z << ", " << b.w << ")";
}

float4 AboutAxis(int axis, double angle)
{
    const float s = float(std::sin(angle / 2)), c = float(std::cos(angle / 2));
    return axis == 0 ? float4{s, 0, 0, c} : (axis == 1 ? float4{0, s, 0, c} : float4{0, 0, s, c});
}

// Gives the muscles differing values bounded by scale, so that a muscle applied to the wrong bone
// or axis shows up. The result is the same on every run.
HumanPose PoseWithMuscles(float scale)
{
    HumanPose pose;
    for (int i = 0; i < kBodyDoFCount; ++i)
        pose.m_DoFArray[i] = scale * std::sin(0.7f * float(i) + 0.3f);
    return pose;
}
} // namespace

TEST(GaitmorMuscleSpace, NameAndBoneTables)
{
    struct NameCase
    {
        const char* (*accessor)(int);
        int index;
        const char* text;
    } names[] = {
        {GetFingerName, 0, "Thumb"},        {GetFingerName, 4, "Little"},         {GetPhalangeName, 2, "Distal"},
        {GetFingerDoFName, 1, "Spread"},    {GetFingerDoFName, 3, "3 Stretched"}, {GetBoneName, 0, "Hips"},
        {GetBoneName, 23, "Jaw"},           {GetMuscleName, 0, "Spine Front-Back"}, {GetMuscleName, 51, "Right Hand In-Out"},
    };
    for (const NameCase& c : names)
        EXPECT_STREQ(c.accessor(c.index), c.text);
    // The curve names are built from the same texts.
    EXPECT_STREQ(HumanCurveName(42), GetMuscleName(0));
    // Muscle curves start at 42 and the first finger curve is 94, which leaves room for exactly 52
    // muscles, 0 to 51. The last of them is the Right Hand In-Out checked above.
    EXPECT_EQ(std::string(HumanCurveName(94)), std::string("LeftHand.Thumb.1 Stretched"));
    EXPECT_EQ(std::string(HumanCurveName(134)), std::string("SpineTDOF.x"));

    // Every muscle drives exactly one axis of one bone; the hips none.
    std::multiset<int> muscles;
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
        for (int axis = 0; axis < 3; ++axis)
            if (GetBoneMuscle(bone, axis) >= 0)
                muscles.insert(GetBoneMuscle(bone, axis));
    // The multiset counts assignments and the set counts distinct muscles. A muscle used twice
    // would make the second count fall below the first, and one left out would lower the total, so
    // both must equal the number of muscles.
    EXPECT_EQ(muscles.size(), size_t(kBodyDoFCount));
    EXPECT_EQ(std::set<int>(muscles.begin(), muscles.end()).size(), size_t(kBodyDoFCount));
    EXPECT_EQ(GetBoneMuscle(kLeftUpperLeg, 0), 20);
    EXPECT_EQ(GetBoneMuscle(kLeftUpperLeg, 2), 18);
    EXPECT_EQ(GetBoneMuscle(kLeftLowerArm, 1), -1);

    // Valid indices run from 0 to 6; values on either side give -1.
    for (int i : {-1, 7, 100})
        EXPECT_EQ(GetTDoFBone(i), -1) << i;
    EXPECT_EQ(GetTDoFBone(0), kSpine);
    EXPECT_EQ(GetTDoFBone(6), kRightShoulder);
    EXPECT_EQ(GetTDoFReferenceBone(5), kChest);

    // InitHuman gives the defaults, also over a used record.
    Human human;
    human.m_Scale = 3.0f;
    human.m_HumanBoneIndex[4] = 9;
    human.m_HasTDoF = true;
    InitHuman(human);
    EXPECT_EQ(human.m_Scale, 1.0f);
    EXPECT_EQ(human.m_HumanBoneIndex[4], -1);
    EXPECT_FALSE(human.m_HasTDoF);
    EXPECT_EQ(human.m_ArmTwist, 0.5f);
    EXPECT_EQ(human.m_LegStretch, 0.05f);
    double massSum = 0;
    for (float m : human.m_HumanBoneMass)
        massSum += m;
    // The masses are fractions of the whole body, so they have to add up to 1 for a centre of mass
    // weighted by them.
    EXPECT_NEAR(massSum, 1.0, 1e-6);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[kChest], 24.0f / 82.5f);
    Hand hand;
    hand.m_HandBoneIndex[3] = 2;
    InitHand(hand);
    EXPECT_EQ(hand.m_HandBoneIndex[3], -1);
}

TEST(GaitmorMuscleSpace, LimitMapping)
{
    // The two halves of the range scale separately: a positive value is multiplied by the maximum,
    // 0.5 * 0.8 = 0.4, and a negative one by the size of the minimum, -2 * 0.5 = -1. A minimum
    // above the maximum, as in the default 1 and -1, turns scaling off.
    struct Case
    {
        float minimum, maximum, value, angle;
    } cases[] = {
        {-0.5f, 0.8f, -1.0f, -0.5f}, {-0.5f, 0.8f, 1.0f, 0.8f},  {-0.5f, 0.8f, 0.0f, 0.0f}, {-0.5f, 0.8f, 0.5f, 0.4f},
        {-0.5f, 0.8f, -2.0f, -1.0f}, // extrapolated along the limit
        {1.0f, -1.0f, -0.3f, -0.3f}, {1.0f, -1.0f, 0.7f, 0.7f},  // the default limits: the value is the angle
        {0.0f, 0.0f, -0.4f, 0.0f},   {0.0f, 0.0f, 0.4f, 0.0f},   // a locked axis
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(LimitUnproject(c.minimum, c.maximum, c.value), c.angle) << c.minimum << " " << c.maximum << " " << c.value;
        // A locked axis maps every value to angle 0, so the original value cannot be recovered and
        // those rows skip the inverse check.
        if (c.minimum != 0.0f || c.value == 0.0f)
        {
            EXPECT_FLOAT_EQ(LimitProject(c.minimum, c.maximum, c.angle), c.value) << c.minimum << " " << c.maximum << " " << c.angle;
        }
    }
}

TEST(GaitmorMuscleSpace, MusclesToRotationAgainstPlainAngles)
{
    Rig rig;
    const int node = NodeOf(kLeftUpperLeg);
    // Axes are indexed by bone and pose transforms by node. This is a reference into the rig, so
    // each later assignment changes what the next conversion uses.
    Axes& axes = rig.skeleton->m_AxesArray[kLeftUpperLeg];
    CopySkeletonPose(*rig.reference, *rig.local);

    // One axis at a time: -1 turns by the minimum, +1 by the maximum, about that axis.
    const float mins[3] = {-0.5f, -0.6f, -0.7f}, maxs[3] = {0.8f, 0.9f, 1.0f};
    for (int axis = 0; axis < 3; ++axis)
        for (float value : {-1.0f, 1.0f})
        {
            float lanes[3] = {};
            lanes[axis] = value;
            const float4 q = MusclesToRotation(*rig.skeleton, *rig.local, float4{lanes[0], lanes[1], lanes[2], 0}, node);
            ExpectSameRotation(q, AboutAxis(axis, value < 0 ? mins[axis] : maxs[axis]));
            // The rotation is both returned and stored in the local pose, bit for bit the same.
            // The round trips below depend on that, since RotationToMuscles takes its input from
            // the pose.
            EXPECT_EQ(std::memcmp(&q, &rig.local->m_X[node].q, sizeof(q)), 0);
        }

    // A negative sign lane turns the other way; 0 gives the pre rotation times the inverse post rotation.
    axes.m_Sgn = float3{-1, 1, 1, 0};
    // The value 1 first maps to the maximum 0.8, and the sign lane then makes it -0.8.
    ExpectSameRotation(MusclesToRotation(*rig.skeleton, *rig.local, float4{1, 0, 0, 0}, node), AboutAxis(0, -0.8));
    axes.m_PreQ = AboutAxis(1, 0.4);
    axes.m_PostQ = AboutAxis(2, 0.3);
    const float4 expected = math::QuatMul(AboutAxis(1, 0.4), AboutAxis(2, -0.3));
    ExpectSameRotation(MusclesToRotation(*rig.skeleton, *rig.local, float4{}, node), expected);

    // Euler axes: the raw triple as angles, z·y·x (x first), limits ignored.
    axes = Axes{};
    axes.m_Limit.m_Min = float3{-0.1f, -0.1f, -0.1f, 0};
    axes.m_Limit.m_Max = float3{0.1f, 0.1f, 0.1f, 0};
    // The angles 0.3, -0.5 and 0.7 all lie outside the limits of 0.1 and must still be applied in
    // full.
    const float4 euler = MusclesToRotation(*rig.skeleton, *rig.local, float4{0.3f, -0.5f, 0.7f, 0}, node);
    ExpectSameRotation(euler, math::QuatMul(math::QuatMul(AboutAxis(2, 0.7), AboutAxis(1, -0.5)), AboutAxis(0, 0.3)));

    // A node without axes takes the triple as rotation ratios.
    rig.skeleton->m_Node[node].m_AxesId = -1;
    // A ratio is the tangent of half the angle, so 0.2 means a turn of 2 * atan(0.2), about 0.395
    // radians.
    const float4 ratios = MusclesToRotation(*rig.skeleton, *rig.local, float4{0.2f, 0.0f, 0.0f, 0}, node);
    ExpectSameRotation(ratios, AboutAxis(0, 2 * std::atan(0.2)));
}

TEST(GaitmorMuscleSpace, EachAxesTypeRoundTrips)
{
    Rig rig;
    const int node = NodeOf(kRightUpperArm);
    Axes& axes = rig.skeleton->m_AxesArray[kRightUpperArm];
    // Pre and post rotations and a negative sign make sure the way back has to undo each of them,
    // which identity values would not show.
    axes.m_PreQ = math::QuatNormalize(float4{0.1f, -0.2f, 0.3f, 0.9f});
    axes.m_PostQ = math::QuatNormalize(float4{-0.3f, 0.1f, 0.05f, 0.95f});
    axes.m_Sgn = float3{1, -1, 1, 0};
    CopySkeletonPose(*rig.reference, *rig.local);
    const float4 triples[] = {{0.3f, -0.6f, 0.9f, 0}, {-1.0f, 1.0f, -0.2f, 0}, {0.0f, 0.0f, 0.0f, 0}, {0.7f, 0.4f, -0.8f, 0}};
    for (uint32_t type : {0u, 1u, 2u, 3u, 7u})
    {
        axes.m_Type = type;
        // The way out ignores the limits of Euler axes but the way back divides by them: with a
        // maximum of 0.8 an angle of 0.4 would read back as 0.5. The reset also stays in force for
        // type 7, which comes later in the loop.
        if (type == 3)
            axes.m_Limit = Limit{}; // Euler axes read back through the limits only: default ones
        for (const float4& m : triples)
        {
            MusclesToRotation(*rig.skeleton, *rig.local, m, node);
            const float4 back = RotationToMuscles(*rig.skeleton, *rig.local, node);
            EXPECT_NEAR(back.x, m.x, 2e-4) << "type " << type;
            EXPECT_NEAR(back.y, m.y, 2e-4) << "type " << type;
            EXPECT_NEAR(back.z, m.z, 2e-4) << "type " << type;
        }
    }
    // Gimbal lock of Euler axes: any angles that give the same rotation back.
    axes.m_Type = 3;
    // With the middle angle at a quarter turn, the first and last angles turn about the same axis
    // and only their combination is determined. The triple read back may therefore differ from
    // this one, so the test converts it again and compares rotations.
    const float4 locked{0.4f, 1.5707963f, -0.3f, 0};
    const float4 q = MusclesToRotation(*rig.skeleton, *rig.local, locked, node);
    const float4 angles = RotationToMuscles(*rig.skeleton, *rig.local, node);
    ExpectSameRotation(MusclesToRotation(*rig.skeleton, *rig.local, angles, node), q, 1e-4);

    rig.skeleton->m_Node[node].m_AxesId = -1;
    MusclesToRotation(*rig.skeleton, *rig.local, float4{0.2f, -0.1f, 0.3f, 0}, node);
    const float4 ratios = RotationToMuscles(*rig.skeleton, *rig.local, node);
    EXPECT_NEAR(ratios.x, 0.2f, 1e-5);
    EXPECT_NEAR(ratios.z, 0.3f, 1e-5);
}

TEST(GaitmorMuscleSpace, FoldingMissingBones)
{
    Rig rig;
    for (int bone : {kNeck, kChest, kLeftShoulder})
        rig.human.m_HumanBoneIndex[bone] = -1;
    const HumanPose original = PoseWithMuscles(0.8f);
    // Folding works in place, so the original is kept to compute the expected sums. Head muscle 9,
    // for instance, goes from about 0.249 to 0.249 - 0.782 = -0.533 by taking over neck muscle 6.
    // The neck's own value becomes 0, so folding again would add nothing.
    HumanPose pose = original;
    FoldMissingBoneMuscles(rig.human, pose);
    const float* o = original.m_DoFArray;
    struct Case
    {
        int muscle;
        float expected;
    } cases[] = {
        {9, o[9] + o[6]},   {10, o[10] + o[7]}, {11, o[11] + o[8]}, {6, 0}, {7, 0}, {8, 0},        // neck onto head
        {0, o[0] + o[3]},   {1, o[1] + o[4]},   {2, o[2] + o[5]},   {3, 0}, {4, 0}, {5, 0},        // chest onto spine
        {36, o[36] + 0.15f * o[34]}, {37, o[37] + 0.28125f * o[35]}, {34, 0}, {35, 0},             // left shoulder
        {43, o[43]},        {44, o[44]},        {45, o[45]},        {46, o[46]},                   // the right one is there
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(pose.m_DoFArray[c.muscle], c.expected) << "muscle " << c.muscle;

    // Nothing to fold on the whole rig.
    Rig whole;
    HumanPose untouched = original;
    FoldMissingBoneMuscles(whole.human, untouched);
    // Compares bits, not approximate values: with every bone present the muscles must not be
    // touched at all.
    EXPECT_EQ(std::memcmp(untouched.m_DoFArray, original.m_DoFArray, sizeof(original.m_DoFArray)), 0);
}

TEST(GaitmorMuscleSpace, RetargetPlacesTheCentreOfMassOnTheBody)
{
    for (bool partial : {false, true})
    {
        Rig rig;
        if (partial)
            for (int bone : {kNeck, kChest, kLeftShoulder})
                rig.human.m_HumanBoneIndex[bone] = -1;
        rig.human.m_Scale = 1.5f;
        HumanPose pose = PoseWithMuscles(0.6f);
        pose.m_RootX.t = float3{0.2f, 0.9f, -0.3f, 0};
        pose.m_RootX.q = math::QuatNormalize(float4{0.05f, 0.3f, -0.02f, 0.95f});
        xform rootX;
        rootX.t = float3{1, 0, 2, 0};
        rootX.q = AboutAxis(1, 0.5);
        HumanPose work;
        RetargetToSkeleton(rig.human, pose, nullptr, rootX, work, *rig.local, *rig.global);

        // Node 0 carries the scaled root composed onto rootX.
        xform root = pose.m_RootX;
        // Scale applies to the translation only, giving (0.3, 1.35, -0.45). rootX then turns it
        // about y and shifts it by (1, 0, 2), so the height stays at 1.35.
        root.t = float3{root.t.x * 1.5f, root.t.y * 1.5f, root.t.z * 1.5f, 0};
        const xform expectedRoot = math::ComposeXform(rootX, root);
        ExpectNear3(rig.local->m_X[kBodyNode].t, expectedRoot.t);
        ExpectSameRotation(rig.local->m_X[kBodyNode].q, expectedRoot.q);
        ExpectNear3(work.m_RootX.t, expectedRoot.t);

        // Bones take their muscles' rotations; the hips sit so that the body's centre of mass and
        // orientation land exactly on node 0.
        SkeletonPose& global = *rig.global;
        // Global transforms are computed afresh from the local pose, so the body check rests on
        // the final local result.
        ComputeGlobalPose(*rig.skeleton, *rig.local, global);
        const xform body = HumanBodyXform(rig.human, global);
        ExpectNear3(body.t, expectedRoot.t, 1e-4f);
        ExpectSameRotation(body.q, expectedRoot.q, 1e-4);
        const float4 knee = RotationToMuscles(*rig.skeleton, *rig.local, NodeOf(kLeftLowerLeg));
        // Muscles 21 and 22 drive the knee's z and x. Its y axis has no muscle and must read 0.
        EXPECT_NEAR(knee.z, pose.m_DoFArray[21], 1e-4);
        EXPECT_NEAR(knee.x, pose.m_DoFArray[22], 1e-4);
        EXPECT_NEAR(knee.y, 0.0f, 1e-6);
        if (partial)
        {
            const float4 head = RotationToMuscles(*rig.skeleton, *rig.local, NodeOf(kHead));
            EXPECT_NEAR(head.z, pose.m_DoFArray[9] + pose.m_DoFArray[6], 1e-4) << "the neck's nod is the head's";
        }
    }
}

TEST(GaitmorMuscleSpace, SegmentCentresOfOptionalBones)
{
    Rig rig;
    ComputeGlobalPose(*rig.skeleton, *rig.reference, *rig.global);
    const auto at = [&](int bone) { return rig.global->m_X[NodeOf(bone)].t; };
    const auto mid = [](const float3& a, const float3& b) { return float3{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, 0}; };
    ExpectNear3(HumanSegmentCentre(rig.human, *rig.global, kNeck), mid(at(kNeck), at(kHead)));
    ExpectNear3(HumanSegmentCentre(rig.human, *rig.global, kSpine), mid(at(kSpine), at(kChest)));
    // Without a head the neck is its own centre; without a chest the spine leans on the upper arms.
    rig.human.m_HumanBoneIndex[kHead] = -1;
    // Clearing the indices changes only which bones count as present. The global pose stays as
    // computed, so the lambda still finds every position.
    rig.human.m_HumanBoneIndex[kChest] = -1;
    ExpectNear3(HumanSegmentCentre(rig.human, *rig.global, kNeck), at(kNeck));
    const float3 arms{at(kLeftUpperArm).x + at(kRightUpperArm).x, at(kLeftUpperArm).y + at(kRightUpperArm).y,
                      at(kLeftUpperArm).z + at(kRightUpperArm).z, 0};
    // The weights 0.1, 0.45 and 0.45 add up to 1, so the result is a true average of the spine and
    // the two upper arms.
    ExpectNear3(HumanSegmentCentre(rig.human, *rig.global, kSpine),
                float3{0.1f * at(kSpine).x + 0.45f * arms.x, 0.1f * at(kSpine).y + 0.45f * arms.y, 0.1f * at(kSpine).z + 0.45f * arms.z, 0});
}

TEST(GaitmorMuscleSpace, RetargetWithAMusclePoseFeetGoalsAndTDoF)
{
    Rig rig;
    const HumanPose first = PoseWithMuscles(0.5f);
    HumanPose second = PoseWithMuscles(-0.4f);
    second.m_GoalArray[kLeftFootGoal].m_X.t = float3{0.3f, 0.0f, 0.1f, 0};
    HumanPose work;

    // The body placed from the first pose alone...
    RetargetToSkeleton(rig.human, first, nullptr, xform{}, work, *rig.local, *rig.global);
    // Taken by value, because the next retarget overwrites the local pose.
    const xform hipsFromFirst = rig.local->m_X[NodeOf(kHips)];
    // ...stays when the limbs take the second pose's muscles.
    RetargetToSkeleton(rig.human, first, &second, xform{}, work, *rig.local, *rig.global);
    EXPECT_EQ(std::memcmp(&rig.local->m_X[NodeOf(kHips)], &hipsFromFirst, sizeof(xform)), 0);
    const float4 arm = RotationToMuscles(*rig.skeleton, *rig.local, NodeOf(kRightUpperArm));
    EXPECT_NEAR(arm.z, second.m_DoFArray[45], 1e-4);
    // A tolerance of 0 asks for an exact copy of the second pose's muscle, while the line above
    // allows for rounding in the conversion.
    EXPECT_NEAR(work.m_DoFArray[45], second.m_DoFArray[45], 0);
    // Goals come from the muscle pose; a foot goal moves back along x by the foot's length.
    ExpectNear3(work.m_GoalArray[kLeftFootGoal].m_X.t, float3{0.3f - 0.1f, 0.0f, 0.1f, 0});
    // The second pose leaves this goal at the origin, so only the shift of 0.1 remains. Hand goals
    // get no such shift.
    ExpectNear3(work.m_GoalArray[kRightFootGoal].m_X.t, float3{-0.1f, 0, 0, 0});
    ExpectNear3(work.m_GoalArray[kLeftHandGoal].m_X.t, float3{});

    // TDoF: the spine moves along its reference's frame by the scaled vector.
    HumanPose still;
    RetargetToSkeleton(rig.human, still, nullptr, xform{}, work, *rig.local, *rig.global);
    const float3 spineBefore = rig.local->m_X[NodeOf(kSpine)].t;
    const float3 neckBefore = rig.local->m_X[NodeOf(kNeck)].t;
    // Translations take effect only with this flag set. Entry 0 belongs to the spine, and at scale
    // 2 its (0.05, 0.02) becomes (0.1, 0.04) on top of the position recorded at scale 1.
    rig.human.m_HasTDoF = true;
    rig.human.m_Scale = 2.0f;
    still.m_TDoFArray[0] = float3{0.05f, 0.02f, 0, 0};
    RetargetToSkeleton(rig.human, still, nullptr, xform{}, work, *rig.local, *rig.global);
    ExpectNear3(rig.local->m_X[NodeOf(kSpine)].t, float3{spineBefore.x + 0.1f, spineBefore.y + 0.04f, spineBefore.z, 0}, 1e-4f);
    // The neck's own translation is zero, so it must keep its local position despite the new scale
    // and the moved spine.
    ExpectNear3(rig.local->m_X[NodeOf(kNeck)].t, neckBefore, 1e-6f);
}
