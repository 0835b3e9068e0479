/*
 * Runs the per-frame humanoid steps, from root motion to the finished avatar skeleton.
 * EvaluateFeetPivot corrects the root displacement and writes it back as velocity, so it must
 * precede ApplyRootMotion, which moves the avatar by that velocity. RetargetHumanPose fills the
 * humanoid local pose and clears the goal weights; goals set after it are consumed by
 * SolveAvatarIK, and FinishHumanSkeleton then maps the result onto the avatar. AvatarMemory
 * carries the avatar transform, pivot and foot transforms between frames, while AvatarScratch
 * holds the working poses. The steps return quietly when the avatar or output lacks what they
 * need.
 */
#include "Runtime/Animation/gaitmor/AvatarFrameSteps.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/gaitmor/HumanIK.h"
#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/MuscleSpace.h"
#include "Runtime/Animation/gaitmor/VectorOps.h"
#include "Runtime/Animation/gaitmor/XformKernels.h"

namespace gaitmor
{
namespace
{
using human::HumanGoal;
using human::HumanPose;
using math::float3;
using math::float4;
using math::xform;
using namespace math;

float3 Xyz(const float4& v)
{
    return float3{v.x, v.y, v.z, 0.0f};
}

float3 Divided(const float3& v, const float3& s)
{
    return Mul(v, SafeRcpScale(s));
}

// a / b, 0 when b is 0: a time step of 0 moves nothing.
float PerStep(float a, float b)
{
    // Speeds come out as 0 for a paused frame instead of infinite.
    return b != 0.0f ? a / b : 0.0f;
}

// A rotation as three angles, 2·atan of each vector part over the scalar part.
float3 RotationAngles(const float4& q)
{
    const float w = RatioW(q.w);
    // For a quarter turn about y, y and w are both 0.707, the ratio is 1 and the angle is 2 times
    // pi/4, or pi/2.
    return float3{2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w), 0.0f};
}

// Undoes RotationAngles: the half-angle tangents are the vector parts over the scalar part, so a
// scalar of 1 and a normalize restore the rotation. Scaling the angles in between shortens the
// turn.
float4 RotationFromAngles(const float3& angles)
{
    return QuatNormalize(float4{std::tan(0.5f * angles.x), std::tan(0.5f * angles.y), std::tan(0.5f * angles.z), 1.0f});
}

// A speed limit: none at or below least, doubled above the doubling threshold.
float LimitOf(float limit, float least, float doubled)
{
    // Written as a negated comparison so that a NaN limit also ends up as 0.
    if (!(limit > least))
        return 0.0f;
    return limit > doubled ? 2.0f * limit : limit;
}

// The share of a requested move of size m within a step of dt that the limit lets through.
float LimitedShare(float limit, float m, float dt)
{
    if (dt == 0.0f)
        return 0.0f;
    // For a limit of 2, a move of 0.1 and a step of 0.02 the requested speed is 5 and the share
    // 0.4. A limit of 0 gives 0 and a limit above the request gives 1. The callers make sure m is
    // above 0, as 0 would divide by zero here.
    const float requested = m / dt;
    return std::min(limit, requested) / requested;
}

// The foot's position before its delta, carried by this frame's body delta (e, g).
float3 FootBeforeDelta(const float3& e, const float4& g, const xform& goal, const xform& delta)
{
    // The translation of the inverted delta. Applying it in the goal's frame steps the foot back
    // to where it was before this frame's move.
    const float3 undone = QuatRotate(QuatConj(delta.q), Scaled(delta.t, -1.0f));
    return Add(Add(e, QuatRotate(g, goal.t)), QuatRotate(QuatMul(g, goal.q), undone));
}

bool HumanStepsApply(const AvatarConstant& avatar, const AvatarEvalOutput& output, const AvatarScratch& scratch)
{
    // CreateAvatarScratch makes the three humanoid poses together and only for an avatar with a
    // skeleton, so testing humanLocalPose stands for the other two as well.
    return GetHumanoid(avatar) != nullptr && output.humanPose != nullptr && scratch.humanLocalPose != nullptr;
}

void ClearGoalWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0.0f;
    pose.m_LookAtWeight = float4{};
}

// The global transform of node from a local pose (identity for -1).
xform GlobalOfNode(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    xform global;
    // Walks up from the node, putting each parent in front of what has been gathered: node 3 under
    // 1 under 0 gives x0 * (x1 * x3). A node of -1 skips the loop.
    for (; node >= 0; node = skeleton.m_Node[node].m_ParentId)
        global = ComposeXform(local.m_X[node], global);
    return global;
}
} // namespace

void EvaluateFeetPivot(const AvatarConstant& avatar, const AvatarStepInput& input, AvatarMemory& memory, AvatarScratch& scratch,
                       AvatarEvalOutput& output)
{
    const human::Human* human = GetHumanoid(avatar);
    if (human == nullptr || output.motionOutput == nullptr || output.humanPose == nullptr)
        return;
    MotionOutput& mo = *output.motionOutput;
    const float dt = mo.deltaTime;
    float3 e = Xyz(GetMotionDisplacement(mo));
    const float4 g = GetMotionRotation(mo);
    const float vL = PerStep(Length(mo.leftFootDeltaX.t), dt);
    const float vR = PerStep(Length(mo.rightFootDeltaX.t), dt);
    const xform& left = output.humanPose->m_GoalArray[human::kLeftFootGoal].m_X;
    const xform& right = output.humanPose->m_GoalArray[human::kRightFootGoal].m_X;

    // The pivot in memory comes from the previous frame, so the first evaluation has nothing to
    // compare with and only records one.
    if (!memory.m_FirstEval)
    {
        const float3 pl = FootBeforeDelta(e, g, left, mo.leftFootDeltaX);
        const float3 pr = FootBeforeDelta(e, g, right, mo.rightFootDeltaX);
        // c = pivot - (pl + (pr - pl) w), by last frame's weight
        const float3 c = Sub(memory.m_Pivot, Lerp(pl, pr, memory.m_PivotWeight));
        const float k = input.pivotScale * mo.rootXZWeight;
        // The correction holds the pivot point where it was last frame. Its horizontal part is
        // scaled by k, its vertical part applies in full, so a k of 0 still corrects height.
        e = Add(e, QuatRotate(g, float3{k * c.x, c.y, k * c.z, 0.0f}));
        const float3 velocity = dt != 0.0f ? Scaled(e, 1.0f / dt) : float3{};
        // Written back so that ApplyRootMotion, which multiplies by the time step again, travels
        // the corrected distance. The w component is kept as it was.
        mo.velocity = float4{velocity.x, velocity.y, velocity.z, mo.velocity.w};
    }

    const float sum = vL + vR;
    // The faster foot pushes the pivot toward the other one: speeds of 3 left and 1 right with
    // rootXZWeight 1 give 0.75, three quarters of the way to the right foot. Two still feet, or a
    // rootXZWeight of 0, give the midpoint.
    memory.m_PivotWeight = sum > 0.0f ? (std::clamp(vL / sum, 0.0f, 1.0f) - 0.5f) * mo.rootXZWeight + 0.5f : 0.5f;
    memory.m_Pivot = Lerp(left.t, right.t, memory.m_PivotWeight);

    const xform& a = memory.m_AvatarX;
    // The same scaling as in ApplyRootMotion, but kept in scratch, so m_AvatarX itself does not
    // move yet.
    scratch.bodyX.t = Add(a.t, QuatRotate(a.q, Mul(Scaled(e, human->m_Scale), a.s)));
    scratch.bodyX.q = QuatMul(a.q, g);
    scratch.bodyX.s = a.s;
}

void ApplyRootMotion(const AvatarConstant& avatar, const AvatarStepInput&, AvatarEvalOutput& output, AvatarMemory& memory)
{
    if (output.motionOutput == nullptr)
        return;
    const MotionOutput& mo = *output.motionOutput;
    const human::Human* human = GetHumanoid(avatar);
    const float scale = human != nullptr ? human->m_Scale : 1.0f;
    xform& a = memory.m_AvatarX;
    // Motion is stored for a human of unit scale: a velocity of 2 over 0.5 seconds with a human
    // scale of 1.1 moves 1.1 units before the avatar's own scale. A generic avatar uses a scale of
    // 1.
    const float3 d = Mul(Scaled(Xyz(mo.velocity), mo.deltaTime * scale), a.s);
    // The displacement is in the frame of the avatar before this step's turn, so the position must
    // be updated before the rotation.
    a.t = Add(a.t, QuatRotate(a.q, d));
    a.q = QuatMul(a.q, GetMotionRotation(mo));
}

// The raw motion of one step, without the human or avatar scale that ApplyRootMotion adds.
xform MotionDeltaXform(const MotionOutput& motion)
{
    xform delta;
    delta.t = Xyz(GetMotionDisplacement(motion));
    delta.q = GetMotionRotation(motion);
    return delta;
}

void RetargetHumanPose(const AvatarConstant& avatar, const AvatarStepInput& input, AvatarEvalOutput& output, AvatarMemory& memory,
                       AvatarScratch& scratch, bool copy)
{
    if (!HumanStepsApply(avatar, output, scratch))
        return;
    const human::Human& human = *GetHumanoid(avatar);
    HumanPose& work = *output.humanPose;
    // A snapshot, because work is also the output of the retarget call below and must not be
    // overwritten while it is being read.
    HumanPose muscles = work;
    const HumanPose* musclePose = nullptr;
    const HumanPose* placed = &muscles;
    if (copy)
    {
        if (output.secondHumanPose != nullptr)
        {
            // Copy mode refreshes the second pose from the current one and passes no separate
            // muscle pose. Otherwise the second pose supplies the placement and the snapshot the
            // muscles; without a second pose the snapshot serves as placement in both modes.
            human::CopyHumanPose(*output.secondHumanPose, work, 0);
            placed = output.secondHumanPose;
        }
    }
    else
    {
        musclePose = &muscles;
        if (output.secondHumanPose != nullptr)
            placed = output.secondHumanPose;
    }
    human::RetargetToSkeleton(human, *placed, musclePose, memory.m_AvatarX, work, *scratch.humanLocalPose, *scratch.humanGlobalPose);
    // Must come before the foot steps, which switch their own goals on again.
    ClearGoalWeights(work);
    if (input.ikPassRequested && output.motionOutput != nullptr)
    {
        StabilizeFoot(kLeftFootSide, human, input, memory, scratch, *output.motionOutput, work);
        StabilizeFoot(kRightFootSide, human, input, memory, scratch, *output.motionOutput, work);
    }
}

void StabilizeFoot(FootSide side, const human::Human& human, const AvatarStepInput& input, AvatarMemory& memory, const AvatarScratch& scratch,
                   const MotionOutput& motion, HumanPose& pose)
{
    HumanGoal& goal = pose.m_GoalArray[side == kLeftFootSide ? human::kLeftFootGoal : human::kRightFootGoal];
    xform& stored = side == kLeftFootSide ? memory.m_LeftFootX : memory.m_RightFootX;
    const float speed = side == kLeftFootSide ? motion.leftFootSpeed : motion.rightFootSpeed;
    const float angularSpeed = side == kLeftFootSide ? motion.leftFootAngularSpeed : motion.rightFootAngularSpeed;
    const float dt = input.deltaTime;
    const xform& avatarX = memory.m_AvatarX;
    // Full weights make SolveAvatarIK pull the foot to its goal even when stabilization is off.
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;

    if (input.stabilizeFeet && !memory.m_FirstEval)
    {
        // Step: the goal seen from the stored foot, let through up to the body's and the foot's speed.
        float3 step = Divided(QuatRotate(QuatConj(stored.q), Sub(goal.m_X.t, stored.t)), stored.s);
        const float m = Length(step);
        if (m > 0.0f)
        {
            // The body's step is the gap between bodyX and m_AvatarX. It is added to the foot's
            // own speed, so a foot travelling with the body is not held back.
            const float3 bodyStep = Divided(QuatRotate(QuatConj(avatarX.q), Sub(scratch.bodyX.t, avatarX.t)), avatarX.s);
            const float limit = LimitOf(PerStep(Length(bodyStep), dt) + speed, kLeastFootSpeed, kDoubledFootSpeed);
            step = Scaled(step, LimitedShare(limit, m, dt));
        }
        // Turn: the same for the rotation from the stored foot to the goal, as three angles.
        float3 angles = RotationAngles(QuatMul(QuatConj(stored.q), goal.m_X.q));
        const float a = Length(angles);
        if (a > 0.0f)
        {
            const float bodyTurn = Length(RotationAngles(QuatMul(QuatConj(avatarX.q), scratch.bodyX.q)));
            const float limit = LimitOf(PerStep(bodyTurn, dt) + angularSpeed, kLeastFootTurn, kDoubledFootTurn);
            angles = Scaled(angles, LimitedShare(limit, a, dt));
        }
        // The step was measured in the stored foot's frame, so it is scaled and rotated back with
        // the old rotation; the turn on the next line has to wait until this is done.
        stored.t = Add(stored.t, QuatRotate(stored.q, Mul(step, stored.s)));
        stored.q = QuatMul(stored.q, RotationFromAngles(angles));
        goal.m_X = stored;
    }

    // Spacing: the feet pushed apart along the foot's own z, on the ground plane.
    const float k = human.m_Scale * human.m_FeetSpacing * (side == kLeftFootSide ? -1.0f : 1.0f);
    // With a human scale of 1 and a spacing of 0.1, the left foot moves by -0.1 and the right by
    // +0.1 along their own z. Any height the rotation gives the offset is dropped below.
    const float3 offset = QuatRotate(goal.m_X.q, float3{0.0f, 0.0f, k, 0.0f});
    goal.m_X.t = Add(goal.m_X.t, Mul(avatarX.s, float3{offset.x, 0.0f, offset.z, 0.0f}));
}

void SolveAvatarIK(const AvatarConstant& avatar, const AvatarStepInput&, AvatarEvalOutput& output, AvatarMemory& memory,
                   AvatarScratch& scratch, bool computeDefaultHints)
{
    if (!HumanStepsApply(avatar, output, scratch))
        return;
    const human::Human& human = *GetHumanoid(avatar);
    HumanPose& pose = *output.humanPose;
    const float4& look = pose.m_LookAtWeight;
    bool active = look.x > 0.0f || look.y > 0.0f || look.z > 0.0f || look.w > 0.0f;
    for (const HumanGoal& goal : pose.m_GoalArray)
        active = active || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f;

    SkeletonPose& local = *scratch.humanLocalPose;
    SkeletonPose& global = *scratch.humanGlobalPose;
    // Taken over even when no goal is active, since FinishHumanSkeleton reads the body's placement
    // from this entry.
    local.m_X[0] = pose.m_RootX;
    if (active || computeDefaultHints)
    {
        ComputeGlobalPose(*human.m_Skeleton, local, global);
        if (computeDefaultHints)
        {
            // Only hint positions are written, so a hint has no pull until its weight is raised.
            for (int g = 0; g < human::kGoalCount; ++g)
                pose.m_GoalArray[g].m_HintT = Xyz(human::ComputeGoalHint(human, global, g));
        }
        if (active)
            human::SolveHumanIK(human, pose, local, global, *scratch.humanTwistPose);
    }
    // These are the feet StabilizeFoot starts from in the next frame, so they are recorded whether
    // or not a solve ran.
    memory.m_LeftFootX = pose.m_GoalArray[human::kLeftFootGoal].m_X;
    memory.m_RightFootX = pose.m_GoalArray[human::kRightFootGoal].m_X;
    // Goals last for one solve: whoever wants them next frame must set the weights again.
    ClearGoalWeights(pose);
}

void FinishHumanSkeleton(const AvatarConstant& avatar, const AvatarStepInput&, AvatarEvalOutput& output, AvatarMemory& memory,
                         AvatarScratch& scratch)
{
    if (!HumanStepsApply(avatar, output, scratch) || output.skeletonPose == nullptr || avatar.m_AvatarSkeletonPose.IsNull() ||
        avatar.m_HumanSkeletonIndexCount == 0)
        return;
    const human::Human& human = *GetHumanoid(avatar);
    SkeletonPose& twisted = *scratch.humanGlobalPose;
    // Twist is applied to a copy, leaving humanLocalPose untwisted. The global pose serves as the
    // buffer, so its global transforms are gone after this.
    CopySkeletonPose(*scratch.humanLocalPose, twisted);
    human::DistributeHumanTwist(human, twisted, *scratch.humanTwistPose);

    SkeletonPose& pose = *output.skeletonPose;
    // Starting from the avatar's stored pose gives a value to the nodes the human does not map.
    CopySkeletonPose(*avatar.m_AvatarSkeletonPose, pose);
    pose.m_X[0] = memory.m_AvatarX;
    // The human root is the body in world space: on the avatar it is local to the parent of its node.
    const Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    const int32_t h = avatar.m_HumanSkeletonIndexArray[0];
    if (h >= 0)
    {
        // The parent chain is taken from the pose just copied, with the avatar transform at its
        // root, so this must run before the scatter. If h is the root node, its parent is -1 and
        // the body transform is stored unchanged.
        pose.m_X[h] = RelativeXform(GlobalOfNode(skeleton, pose, skeleton.m_Node[h].m_ParentId), twisted.m_X[0]);
        // The scatter writes entry 0 to node h again, so it has to hold the local value too, or
        // the world transform would replace it.
        twisted.m_X[0] = pose.m_X[h];
    }
    ScatterSkeletonPose(twisted, pose, avatar.m_HumanSkeletonIndexCount, avatar.m_HumanSkeletonIndexArray.Get());
}
} // namespace gaitmor
