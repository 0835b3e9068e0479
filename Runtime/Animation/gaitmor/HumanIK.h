#pragma once

#include <cstdint>

#include "Runtime/Animation/gaitmor/AvatarConstant.h"
#include "Runtime/Animation/gaitmor/HumanPose.h"
#include "Runtime/Animation/gaitmor/Skeleton.h"

// The IK pass on a retargeted humanoid: look-at (clamp, body, head, eyes), the four limb goals
// (position with stretch, hint, rotation with its twist moved onto the mid bone), and the twist
// spread over the limb bones. Works on the human skeleton's local and global poses and a scratch
// pose of the same size; node arguments are skeleton nodes. The limb bones must exist (a human that
// passed ValidateAvatarConstant has them). No allocation.
namespace gaitmor::human
{
struct GoalChain
{
    int32_t end, root, mid;
};
// The bones of goal 0..3 (left foot, right foot, left hand, right hand).
GoalChain GetGoalChain(int goal);

math::float4 ComputeGoalHint(const Human& human, const SkeletonPose& global, int goal);
void SolveHumanIK(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global, SkeletonPose& scratch);

// The weighted rotation turning node c so that its look point (b pushed back along frame d's axis
// by the target's distance) moves towards target. Identity when a look vector has no length.
math::float4 LookAtStep(const math::float3& c, const math::float3& b, const math::float4& d, const math::float3& axis,
                        const math::float3& target, float weight);

void StretchLimb(const Skeleton& skeleton, int32_t root, int32_t mid, int32_t end, const math::float3& target, float stretch,
                 SkeletonPose& local, SkeletonPose& global);
void SolveTwoBoneLimb(const Skeleton& skeleton, int32_t root, int32_t mid, int32_t end, const math::float3& goal, SkeletonPose& local,
                      SkeletonPose& global, float weight);
void SolveLimbHint(const Skeleton& skeleton, int32_t root, int32_t mid, int32_t end, const math::float3& hint, SkeletonPose& local,
                   SkeletonPose& global, float weight, float threshold);
void SetEndRotation(const Human& human, const math::float4& rotation, int goal, SkeletonPose& local, SkeletonPose& global,
                    SkeletonPose& scratch);
void TransferEndTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int32_t mid, int32_t end, int iterations,
                      float minimumDegrees);
void KeepTwistAxis(const Skeleton& skeleton, const math::float4& saved, math::float4& rotation, int32_t node);
void TwistBone(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int bone, int child, float weight);
void DistributeHumanTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch);
} // namespace gaitmor::human
