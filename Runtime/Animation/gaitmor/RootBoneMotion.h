#pragma once

#include <cstdint>

#include "Runtime/Animation/gaitmor/AvatarConstant.h"
#include "Runtime/Animation/gaitmor/AvatarValueTransfers.h"
#include "Runtime/Animation/gaitmor/RootMotion.h"
#include "Runtime/Animation/gaitmor/ValueArray.h"

// Root motion of a generic avatar that names a root-motion bone: the bone's place in the animator's
// space, as far as it left its rest transform (turning about the vertical only), becomes the motion
// record and is taken out of the bone's values, so the character moves once, not twice. Stack
// records and the caller's workspaces; any thread.
namespace gaitmor
{
struct RootBoneMotionInput
{
    const BoneValueIndices* bindings = nullptr; // one per avatar skeleton node
    const ValueArray* previous = nullptr;       // the values at the previous time
    const ValueArray* start = nullptr;          // the clip's start and stop values; null: no loop accumulation
    const ValueArray* stop = nullptr;
    bool loops = false;
    int cycles = 0; // whole loops between the previous and the current time
    float speed = 1.0f;
    float deltaTime = 0.0f;
};

// The root-motion skeleton's node of the avatar's root-motion bone, -1 when the avatar has no
// usable root-motion set-up (no bone, skeleton, reference pose or index array).
int32_t FindRootMotionBoneNode(const AvatarConstant& avatar);

// The motion transform of the bone placed at bone (in the animator's space) with rest transform rest.
math::xform RootBoneMotionXform(const math::xform& bone, const math::xform& rest);

// Fills output's delta time, velocities and motion transforms from the bone's values and writes the
// bone back without its motion into current. Two workspaces of the root-motion skeleton's size.
// False (nothing written) without a usable set-up.
bool EvaluateRootBoneMotion(const AvatarConstant& avatar, const RootBoneMotionInput& input, ValueArray& current, SkeletonPose& previousWork,
                            SkeletonPose& currentWork, MotionOutput& output);
} // namespace gaitmor
