/*
 * Turns a clip's channel values into a human pose: root, goals, muscles, fingers and translation
 * degrees of freedom. One template walks the channel entries, and its callers differ only in where
 * an entry's value comes from. The full evaluation then adds the loop correction, mirrors when
 * needed, replaces the root with the motion's body and composes the goals with it, in that order.
 */
#include "Runtime/Animation/gaitmor/ClipHumanPose.h"

#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/XformKernels.h"

namespace gaitmor
{
namespace
{
using human::HumanPose;

// Index-array entries of the pose's channels (the humanoid curve order).
constexpr int kFirstGoalEntry = kLeftFootGoalChannelEntry;
constexpr int kGoalEntryStride = 7;
constexpr int kFirstMuscleEntry = 42;
constexpr int kFirstLeftFingerEntry = kFirstMuscleEntry + human::kBodyDoFCount;        // 94
constexpr int kFirstRightFingerEntry = kFirstLeftFingerEntry + human::kHandDoFCount;    // 114
constexpr int kFirstTDoFEntry = kFirstRightFingerEntry + human::kHandDoFCount;          // 134
// Stops the build when a count changes without the index array: the last section starts at 134 and
// takes three entries per item.
static_assert(kFirstTDoFEntry + 3 * human::kTranslationDoFCount == ClipMuscleConstant::kIndexArraySize);

// The callable takes an entry and the value to use when that entry is missing; muscles, fingers
// and translations fall back to 0.
template <class Read>
void ReadPose(Read&& read, HumanPose& pose)
{
    pose.m_RootX = ReadChannelXform(read, kBodyChannelEntry);
    for (int g = 0; g < human::kGoalCount; ++g)
    {
        const math::xform x = ReadChannelXform(read, kFirstGoalEntry + kGoalEntryStride * g);
        pose.m_GoalArray[g].m_X.t = x.t;
        pose.m_GoalArray[g].m_X.q = x.q;
    }
    for (int m = 0; m < human::kBodyDoFCount; ++m)
        pose.m_DoFArray[m] = read(kFirstMuscleEntry + m, 0.0f);
    for (int f = 0; f < human::kHandDoFCount; ++f)
    {
        pose.m_LeftHandPose.m_DoFArray[f] = read(kFirstLeftFingerEntry + f, 0.0f);
        pose.m_RightHandPose.m_DoFArray[f] = read(kFirstRightFingerEntry + f, 0.0f);
    }
    for (int k = 0; k < human::kTranslationDoFCount; ++k)
    {
        const int e = kFirstTDoFEntry + 3 * k;
        pose.m_TDoFArray[k] = math::float3{read(e, 0.0f), read(e + 1, 0.0f), read(e + 2, 0.0f), 0.0f};
    }
}
} // namespace

void ReadClipHumanPose(const ClipMuscleConstant& clip, const float* values, uint32_t count, HumanPose& pose)
{
    // A null array is passed on with count 0, whatever count the caller gave.
    ReadPose([&](int entry, float missing) { return ReadClipValue(clip, values, values != nullptr ? count : 0, entry, missing); }, pose);
}

void ReadClipStartHumanPose(const ClipMuscleConstant& clip, HumanPose& pose)
{
    ReadPose([&](int entry, float missing) { return ReadClipDeltaValue(clip, entry, false, missing); }, pose);
}

void EvaluateClipHumanPose(const ClipMuscleConstant& clip, const ClipMotionInput& input, const ClipOutput& values, const MotionOutput& motion,
                           HumanPose& pose)
{
    float t = 0.0f, cycles = 0.0f;
    ComputeClipTime(clip.m_LoopTime, &t, &cycles, input.normalizedTime < 0.0f, input.normalizedTime, clip.m_StartTime, clip.m_StopTime,
                    clip.m_CycleOffset + input.cycleOffset, input.speed);
    ReadClipHumanPose(clip, values.values, ClipOutputValueCount(clip, values), pose);
    if (clip.m_LoopTime && clip.m_LoopBlend)
    {
        // The end of the cycle carried over to its start.
        HumanPose correction = pose;
        human::WeightHumanPose(correction, clip.m_DeltaPose, t);
        human::AddHumanPose(pose, pose, correction);
    }
    // Two mirrors cancel out: a mirrored clip played with input.mirror set is not mirrored here.
    if (clip.m_Mirror != (input.mirror != 0))
        human::MirrorHumanPose(pose);
    // Replaced after mirroring, so bodyX goes in as given. The loop below needs the new root,
    // since each goal is composed with it.
    pose.m_RootX = motion.bodyX;
    for (human::HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = math::ComposeXform(pose.m_RootX, goal.m_X);
}
} // namespace gaitmor
