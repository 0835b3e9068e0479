/*
 * Builds a clip whose channel values reveal their own index, reads it into a human pose and checks
 * which pose field each channel reaches. Two tests call the low-level readers on a pose filled
 * with junk beforehand, so a field that is skipped keeps its junk and shows. The last test runs
 * the full evaluation, which combines the clip's muscles with a separately supplied body
 * transform, adds the loop correction, mirrors, and places the goals relative to the body.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/gaitmor/ClipHumanPose.h"
#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/XformKernels.h"

using namespace gaitmor;
using gaitmor::human::HumanPose;
using gaitmor::math::float3;
using gaitmor::math::float4;
using gaitmor::math::xform;

namespace
{
constexpr int kChannels = ClipMuscleConstant::kIndexArraySize;

// A clip whose channel k is value k of one constant clip (value k reads k / 100), and whose value
// deltas start at -k / 100.
class MuscleClip
{
public:
    // The pointers set here aim into this object's own members, so both vectors get their final
    // size before an address is taken, and the fixture must stay where it was built.
    MuscleClip()
    {
        m_Values.resize(kChannels);
        m_Deltas.resize(kChannels);
        for (int k = 0; k < kChannels; ++k)
        {
            m_Values[size_t(k)] = float(k) / 100.0f;
            // Negated so that a pose read from the deltas can't pass for one read from the values:
            // muscle 0 sits at channel 42 and gives 0.42 from one and -0.42 from the other.
            m_Deltas[size_t(k)] = ValueDelta{-float(k) / 100.0f, 0.0f};
            constant.m_IndexArray[k] = k;
        }
        m_Clip.m_ConstantClip.data.m_Count = kChannels;
        m_Clip.m_ConstantClip.data.m_Data.Set(m_Values.data());
        constant.m_Clip.Set(&m_Clip);
        constant.m_ValueArrayDelta.m_Count = kChannels;
        constant.m_ValueArrayDelta.m_Data.Set(m_Deltas.data());
        output.values = m_Values.data();
    }

    ClipMuscleConstant constant;
    ClipOutput output;

private:
    Clip m_Clip;
    std::vector<float> m_Values;
    std::vector<ValueDelta> m_Deltas;
};

// Dirties a sample of fields. Those a reader must overwrite would keep the junk if missed, while
// the goal's weight 0.5 and scale 2 must survive the read.
HumanPose Scribbled()
{
    HumanPose pose;
    pose.m_RootX.t = float3{5, 5, 5, 0};
    pose.m_RootX.q = math::QuatNormalize(float4{1, 1, 1, 1});
    for (float& v : pose.m_DoFArray)
        v = 9;
    pose.m_LeftHandPose.m_DoFArray[3] = 9;
    pose.m_TDoFArray[6] = float3{9, 9, 9, 0};
    pose.m_GoalArray[1].m_WeightT = 0.5f;
    pose.m_GoalArray[1].m_X.s = float3{2, 2, 2, 0};
    return pose;
}
} // namespace

TEST(GaitmorClipHumanPose, ValuesAreReadThroughTheIndexArray)
{
    MuscleClip clip;
    clip.constant.m_IndexArray[13] = -1; // the body rotation's w has no curve: it reads 1
    HumanPose pose = Scribbled();
    ReadClipHumanPose(clip.constant, clip.output.values, kChannels, pose);
    EXPECT_FLOAT_EQ(pose.m_RootX.t.x, 0.07f);
    EXPECT_FLOAT_EQ(pose.m_RootX.t.z, 0.09f);
    // The reader normalises what it reads: the raw components have length sqrt(0.01 + 0.0121 +
    // 0.0144 + 1) = 1.018, so w comes out near 0.982 and not 1.
    const float4 body = math::QuatNormalize(float4{0.10f, 0.11f, 0.12f, 1.0f});
    EXPECT_FLOAT_EQ(pose.m_RootX.q.w, body.w);
    EXPECT_FLOAT_EQ(pose.m_GoalArray[1].m_X.t.x, 0.21f);
    EXPECT_FLOAT_EQ(pose.m_GoalArray[1].m_X.s.x, 2.0f) << "a goal's scale is left alone";
    EXPECT_FLOAT_EQ(pose.m_GoalArray[1].m_WeightT, 0.5f) << "and its weights";
    // Body muscles start at channel 42, so muscle 51 is channel 93. The left hand follows from 94,
    // the right from 114, and the translations from 134 in threes: entry 6 starts at 134 + 18 =
    // 152.
    EXPECT_FLOAT_EQ(pose.m_DoFArray[0], 0.42f);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[51], 0.93f);
    EXPECT_FLOAT_EQ(pose.m_LeftHandPose.m_DoFArray[19], 1.13f);
    EXPECT_FLOAT_EQ(pose.m_RightHandPose.m_DoFArray[0], 1.14f);
    EXPECT_FLOAT_EQ(pose.m_TDoFArray[6].x, 1.52f);
    EXPECT_FLOAT_EQ(pose.m_TDoFArray[6].z, 1.54f);

    ReadClipStartHumanPose(clip.constant, pose);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[0], -0.42f);
    EXPECT_FLOAT_EQ(pose.m_TDoFArray[0].y, -1.35f);
}

TEST(GaitmorClipHumanPose, AClipWithoutHumanoidCurvesGivesTheRestPose)
{
    MuscleClip clip;
    for (int32_t& index : clip.constant.m_IndexArray)
        index = -1;
    HumanPose pose = Scribbled();
    ReadClipHumanPose(clip.constant, clip.output.values, kChannels, pose);
    EXPECT_FLOAT_EQ(pose.m_RootX.q.w, 1.0f);
    EXPECT_EQ(pose.m_RootX.t.x, 0.0f);
    EXPECT_EQ(pose.m_DoFArray[7], 0.0f);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[3], 0.0f);
    EXPECT_EQ(pose.m_TDoFArray[6].y, 0.0f);
    // A buffer shorter than an index is never read past.
    HumanPose shortRead = Scribbled();
    MuscleClip full;
    // With a count of 8, channels 0 to 7 are readable: t.x at channel 7 gets 0.07, while t.y at
    // channel 8 falls back to 0.
    ReadClipHumanPose(full.constant, full.output.values, 8, shortRead);
    EXPECT_FLOAT_EQ(shortRead.m_RootX.t.x, 0.07f);
    EXPECT_EQ(shortRead.m_RootX.t.y, 0.0f);
}

TEST(GaitmorClipHumanPose, LoopCorrectionMirrorBodyAndGoals)
{
    MuscleClip clip;
    clip.constant.m_DeltaPose.m_DoFArray[4] = 1.0f;
    clip.constant.m_DeltaPose.m_DoFArray[5] = 1.0f; // muscle 5 mirrors onto itself (body muscles don't swap)
    MotionOutput motion;
    // Differs from the clip's own root channels, where t.y would read 0.08, so a result of 2 shows
    // which source was used.
    motion.bodyX.t = float3{1, 2, 3, 0};
    motion.bodyX.q = math::QuatNormalize(float4{0, 0.6f, 0, 0.8f});
    ClipMotionInput input;
    input.normalizedTime = 0.25f;

    struct Case
    {
        bool loopTime, loopBlend, clipMirror, inputMirror;
        float muscle4;
    };
    HumanPose plain;
    ReadClipHumanPose(clip.constant, clip.output.values, kChannels, plain);
    HumanPose mirrored = plain;
    human::MirrorHumanPose(mirrored);
    // Without this difference the mirrored rows of the table would pass even if no mirroring took
    // place.
    ASSERT_NE(mirrored.m_DoFArray[4], plain.m_DoFArray[4]) << "a left-right muscle changes sign when mirrored";
    // The correction needs both loop flags and adds delta times normalised time, 1.0 * 0.25. The
    // two mirror flags cancel: the pose is mirrored when exactly one of them is set.
    const Case cases[] = {
        {false, true, false, false, plain.m_DoFArray[4]},
        {true, false, false, false, plain.m_DoFArray[4]},
        {true, true, false, false, plain.m_DoFArray[4] + 0.25f},
        {false, false, true, true, plain.m_DoFArray[4]},
        {false, false, true, false, mirrored.m_DoFArray[4]},
        {false, false, false, true, mirrored.m_DoFArray[4]},
    };
    for (const Case& c : cases)
    {
        clip.constant.m_LoopTime = c.loopTime;
        clip.constant.m_LoopBlend = c.loopBlend;
        clip.constant.m_Mirror = c.clipMirror;
        input.mirror = c.inputMirror;
        HumanPose pose;
        EvaluateClipHumanPose(clip.constant, input, clip.output, motion, pose);
        EXPECT_FLOAT_EQ(pose.m_DoFArray[4], c.muscle4) << c.loopTime << c.loopBlend << c.clipMirror << c.inputMirror;
        EXPECT_EQ(pose.m_RootX.t.y, 2.0f) << "the body comes from the motion output";
    }

    // A goal at the body's origin with no rotation lands on the body.
    for (int e = 14; e < 21; ++e)
        clip.constant.m_IndexArray[e] = -1;
    // The last row left the input's mirror flag on. It is cleared here, because a mirrored goal
    // would no longer match the body transform directly.
    clip.constant.m_Mirror = false;
    input.mirror = 0;
    HumanPose pose;
    EvaluateClipHumanPose(clip.constant, input, clip.output, motion, pose);
    EXPECT_FLOAT_EQ(pose.m_GoalArray[0].m_X.t.z, 3.0f);
    EXPECT_FLOAT_EQ(pose.m_GoalArray[0].m_X.q.y, motion.bodyX.q.y);
    EXPECT_FLOAT_EQ(pose.m_GoalArray[0].m_X.q.w, motion.bodyX.q.w);
}
