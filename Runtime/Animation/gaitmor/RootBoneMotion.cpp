/*
 * Reads a bone's chain of local transforms from value arrays at up to four times, composes each to
 * one transform and splits that into a motion and a remainder. The motions at the previous and
 * current time give the velocities, with whole loops added in between, and the remainder goes back
 * into the current values. previousWork is overwritten by one sample after another, while
 * currentWork must keep the current chain until the write-back.
 */
#include "Runtime/Animation/gaitmor/RootBoneMotion.h"

#include "Runtime/Animation/gaitmor/XformKernels.h"

namespace gaitmor
{
namespace
{
using math::float4;
using math::xform;

// The animator's own node heads the chain: its transform is where the motion goes, not part of it.
constexpr int32_t kAnimatorNode = 0;

// Node 0 can itself be the motion bone; its chain then ends at -1, because stopping at 0 would
// leave it empty and the result an identity.
int32_t ChainStop(int32_t node) { return node == kAnimatorNode ? -1 : kAnimatorNode; }

// node's transform in the space of stop (identity at stop), from the pose's local transforms.
xform ChainGlobal(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node, int32_t stop)
{
    xform x;
    for (int32_t n = node; n >= 0 && n != stop; n = skeleton.m_Node[n].m_ParentId)
        x = math::ComposeXform(pose.m_X[n], x);
    return x;
}

xform BoneXform(const AvatarConstant& avatar, const RootBoneMotionInput& input, const ValueArray& values, SkeletonPose& work, int32_t node)
{
    const Skeleton& skeleton = *avatar.m_RootMotionSkeleton;
    const int32_t stop = ChainStop(node);
    RootMotionChainFromValues(skeleton, *avatar.m_RootMotionSkeletonPose, values, input.bindings, avatar.m_RootMotionSkeletonIndexArray.Get(), work,
                              node, stop);
    return ChainGlobal(skeleton, work, node, stop);
}

// The rotation vector needs the w >= 0 form of the delta.
xform PositiveW(xform x)
{
    if (x.q.w < 0.0f)
        x.q = float4{-x.q.x, -x.q.y, -x.q.z, -x.q.w};
    return x;
}
} // namespace

int32_t FindRootMotionBoneNode(const AvatarConstant& avatar)
{
    const Skeleton* skeleton = avatar.m_RootMotionSkeleton.Get();
    const int32_t* index = avatar.m_RootMotionSkeletonIndexArray.Get();
    // Both arrays are indexed by skeleton node, so each must cover m_NodeCount before the search
    // below reads them.
    if (avatar.m_RootMotionBoneIndex < 0 || skeleton == nullptr || index == nullptr || avatar.m_RootMotionSkeletonPose.IsNull() ||
        avatar.m_RootMotionSkeletonIndexCount < skeleton->m_NodeCount || avatar.m_RootMotionSkeletonPose->m_Count < skeleton->m_NodeCount)
        return -1;
    for (uint32_t n = 0; n < skeleton->m_NodeCount; ++n)
    {
        if (index[n] == avatar.m_RootMotionBoneIndex)
            return int32_t(n);
    }
    return -1;
}

xform RootBoneMotionXform(const xform& bone, const xform& rest)
{
    // Only the turn about the vertical moves the character; the rest stays the bone's.
    const float4 turn = math::QuatMul(bone.q, math::QuatConj(rest.q));
    xform motion;
    motion.q = math::QuatNormalize(float4{0.0f, turn.y, 0.0f, turn.w});
    // The translation is whatever the turned rest position lacks to reach the bone, height
    // included: rest (0, 1, 0) and bone (2, 1, 3) give (2, 0, 3) at any yaw.
    const math::float3 restPlaced = math::QuatRotate(motion.q, rest.t);
    motion.t = math::float3{bone.t.x - restPlaced.x, bone.t.y - restPlaced.y, bone.t.z - restPlaced.z, 0.0f};
    return motion;
}

bool EvaluateRootBoneMotion(const AvatarConstant& avatar, const RootBoneMotionInput& input, ValueArray& current, SkeletonPose& previousWork,
                            SkeletonPose& currentWork, MotionOutput& output)
{
    const int32_t node = FindRootMotionBoneNode(avatar);
    // A failed search can mean a null skeleton, so the node count is read only once node is valid.
    const uint32_t nodes = node >= 0 ? avatar.m_RootMotionSkeleton->m_NodeCount : 0;
    if (node < 0 || input.bindings == nullptr || input.previous == nullptr || previousWork.m_Count < nodes || currentWork.m_Count < nodes)
        return false;
    const xform& rest = avatar.m_RootMotionBoneX;
    const auto motionAt = [&](const ValueArray& values, SkeletonPose& work) {
        return RootBoneMotionXform(BoneXform(avatar, input, values, work, node), rest);
    };
    const xform previous = motionAt(*input.previous, previousWork);
    const xform bone = BoneXform(avatar, input, current, currentWork, node);
    const xform motion = RootBoneMotionXform(bone, rest);
    const bool bounds = input.start != nullptr && input.stop != nullptr;
    const xform start = bounds ? motionAt(*input.start, previousWork) : xform{};
    const xform stop = bounds ? motionAt(*input.stop, previousWork) : xform{};

    // Joins both sides of a loop: at 2 units per cycle, with previous at 1.8 and current at 0.2
    // one cycle later, reached is 2.2 and the step 0.4, not -1.6.
    const xform reached = input.loops && bounds ? AccumulateCycles(motion, start, stop, input.cycles, input.speed) : motion;
    ResetMotionOutput(output);
    output.deltaTime = input.deltaTime;
    SetMotionVelocities(output, PositiveW(math::RelativeXform(previous, reached)));
    output.motionX = motion;
    output.motionStartX = start;
    output.motionStopX = stop;

    // The bone keeps what the motion did not take, expressed under its parent again.
    const Skeleton& skeleton = *avatar.m_RootMotionSkeleton;
    const int32_t stopNode = ChainStop(node);
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    const xform parentGlobal = parent >= 0 && parent != stopNode ? ChainGlobal(skeleton, currentWork, parent, stopNode) : xform{};
    // Motion composed with this remainder gives bone again, so the pose is unchanged once the
    // motion is applied; taking off the parent's transform makes it local.
    currentWork.m_X[node] = math::RelativeXform(parentGlobal, math::RelativeXform(motion, bone));
    RootMotionChainToValues(skeleton, currentWork, input.bindings, avatar.m_RootMotionSkeletonIndexArray.Get(), current, node, parent);
    return true;
}
} // namespace gaitmor
