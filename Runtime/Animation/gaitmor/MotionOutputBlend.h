#pragma once

#include "Runtime/Animation/gaitmor/HumanPose.h"
#include "Runtime/Animation/gaitmor/RootMotion.h"

// Copying and combining the root motion of playables. Which parts of a MotionOutput take part is
// decided by two flags and the playable's human pose mask: the core group (velocities, gravity weight,
// body, motion, start and stop transforms) with rootMotion, or with isHuman and mask bit 0; the
// humanoid group only with isHuman: the target under bit 0, each foot's delta and speeds under bits
// 53 and 54, the root XZ weight always. deltaTime never takes part. No allocation.
namespace gaitmor
{
// The copy the mixers and the layer mixer make of an input's motion.
void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool rootMotion, bool isHuman, const HumanPoseMask& mask);

// Zero what the adds accumulate (every transform's t and q too, scales 1).
void ClearMotionAccumulator(MotionOutput& output);
// output += weight · input, quaternions on the accumulated one's side; foot speeds keep the larger.
void AddMotionOutput(MotionOutput& output, const MotionOutput& input, bool rootMotion, bool isHuman, const HumanPoseMask& mask,
                     float weight);
// After the adds: gravity and root XZ weights divided by the weight sum, each quaternion topped up
// with the missing weight as identity and normalised; positions and velocities are not divided.
void NormalizeMotionOutput(MotionOutput& output, bool rootMotion, bool isHuman, const HumanPoseMask& mask, const float* weightSum);
// output moved towards layer by weight (a copy at 1 and above); foot speeds keep the larger.
void BlendMotionOutput(MotionOutput& output, const MotionOutput& layer, bool rootMotion, bool isHuman, const HumanPoseMask& mask,
                       float weight);
} // namespace gaitmor
