#pragma once

#include "Runtime/Animation/gaitmor/HumanPose.h"

// The operations the humanoid playables, mixers and layers run on human poses. The values of a
// pose are its muscles, both hands' finger values and its TDoF; its transforms are the root and the
// four goal transforms. Only those change: look-at, goal weights and hints and the other hand fields
// keep their values everywhere except in InitHumanPose. Fixed sizes, no allocation, thread-free.
namespace gaitmor::human
{
constexpr int kMaskRootBit = 0;
constexpr int kMaskFirstMuscleBit = 1;
constexpr int kMaskFirstGoalBit = kMaskFirstMuscleBit + kBodyDoFCount;   // 53
constexpr int kMaskLeftHandBit = kMaskFirstGoalBit + kGoalCount;          // 57
constexpr int kMaskRightHandBit = kMaskLeftHandBit + 1;                   // 58
constexpr int kMaskFirstTDoFBit = kMaskRightHandBit + 1;                  // 59
constexpr int kMaskBitCount = kMaskFirstTDoFBit + kTranslationDoFCount;  // 66
static_assert(kMaskBitCount == 66, "a human pose mask holds 66 bits");

enum GoalIndex
{
    kLeftFootGoal = 0,
    kRightFootGoal = 1,
    kLeftHandGoal = 2,
    kRightHandGoal = 3
};

// CopyHumanPose's flag: bit 0 set leaves the root and goal transforms alone.
constexpr int kCopyValuesOnly = 1;

HumanPoseMask FullHumanPoseMask();
bool MaskHasBit(const HumanPoseMask& mask, int bit);
void SetMaskBit(HumanPoseMask& mask, int bit, bool value);
bool IsFullHumanPoseMask(const HumanPoseMask& mask);
bool MaskHasLeftFootGoal(const HumanPoseMask& mask);
bool MaskHasRightFootGoal(const HumanPoseMask& mask);

// The rotation the animator appends to a goal's stored rotation when it reports it; goal 0..3.
math::float4 GetGoalRotationOffset(int goalIndex);

// The reflection in the sagittal plane: x of the translation, y and z of the rotation change sign.
void MirrorXform(math::xform& x);

void InitHumanPose(HumanPose& pose);
void ResetHumanPose(HumanPose& pose);
void CopyHumanPose(HumanPose& destination, const HumanPose& source, int flag);
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void AddHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b);
void SubtractHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b);
void WeightHumanPose(HumanPose& destination, const HumanPose& source, float weight);
void MirrorHumanPose(HumanPose& pose);
void ClearHumanPoseAccumulator(HumanPose& pose);
void AccumulateHumanPose(HumanPose& accumulator, const HumanPose& pose, float weight);
void FinishHumanPoseAccumulation(HumanPose& accumulator, float totalWeight);
void ApplyHumanPoseMask(HumanPose& pose, const HumanPoseMask& mask);
void BlendHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight);
void AddHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight);
} // namespace gaitmor::human
