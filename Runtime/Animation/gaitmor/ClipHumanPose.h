#pragma once

#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/gaitmor/HumanPose.h"
#include "Runtime/Animation/gaitmor/RootMotion.h"

// A muscle clip's sampled values as a human pose: the body, the four goals, the muscles, both hands'
// finger values and the TDoF, read through the clip's index array (a value the clip has no curve for
// reads 0, a rotation's missing w 1). Look-at, goal weights and hints, goal scales and the hands' grab
// fields are never written. Fixed-size loops, no allocation; the clip playable's evaluation job.
namespace gaitmor
{
// values: a ClipOutput buffer or the clip's m_ValueArrayReferencePose, count values long.
void ReadClipHumanPose(const ClipMuscleConstant& clip, const float* values, uint32_t count, human::HumanPose& pose);
// The clip's own pose at its start: the m_Start of each m_ValueArrayDelta entry.
void ReadClipStartHumanPose(const ClipMuscleConstant& clip, human::HumanPose& pose);

// The pose of the current values: loop correction by the delta pose, mirrored unless both the clip and
// the input ask for it, the body from motion (EvaluateRootMotion's bodyX) and the goals in motion space.
void EvaluateClipHumanPose(const ClipMuscleConstant& clip, const ClipMotionInput& input, const ClipOutput& values,
                           const MotionOutput& motion, human::HumanPose& pose);
} // namespace gaitmor
