/*
 * Bends a humanoid pose towards its look-at target and its four hand and foot goals. SolveHumanIK
 * runs the look-at first, then goal positions with stretch and hints, then goal rotations. The
 * steps edit local rotations and, for stretch, local translations, and use the global pose to
 * measure positions. A step usually refreshes just the node it turned, so the global chain below
 * it has to be recomputed before the next step reads it. The twist functions work on local
 * rotations with a scratch pose, moving roll between neighbouring bones while the limb keeps its
 * direction.
 */
#include "Runtime/Animation/gaitmor/HumanIK.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/MuscleSpace.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Runtime/Animation/gaitmor/VectorOps.h"
#include "Runtime/Animation/gaitmor/XformKernels.h"

namespace gaitmor::human
{
namespace
{
using math::float3;
using math::float4;
using math::xform;
using math::RatioW;
using math::Add;
using math::Cross;
using math::Dot;
using math::Length;
using math::Mul;
using math::Scaled;
using math::Sub;

// Per goal: end, root, mid, end (the stored rows).
constexpr int32_t kGoalChains[kGoalCount][4] = {{kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                                {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                                {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                                {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand}};
static_assert(std::size(kGoalChains) == kGoalCount);

constexpr float kPi = 3.14159265358979f;
constexpr float kRadiansToDegrees = 180.0f / kPi;
constexpr int kHeadIterations = 3;
// A fraction of the limb's length: how far the mid joint must stand off the line from root to end
// before a hint acts.
constexpr float kHintThreshold = 0.05f;
constexpr float kMinTwistDegrees = 0.05f;
constexpr int kTwistTransferPasses = 1;
constexpr float kFootHintDrop = 0.25f;
// The pre-bend keeps the mid bone's twist, drops its side swing and relaxes its bend by 10 %.
constexpr float4 kPreBend{1.0f, 0.0f, 0.9f, 0.0f};
// LookAtStep subtracts the axis, so the head looks along minus y of its axes frame and the eyes,
// by the next constant, along plus x.
const float3 kHeadLookAxis{0.0f, 1.0f, 0.0f, 0.0f};
const float3 kEyeLookAxis{-1.0f, 0.0f, 0.0f, 0.0f};

float Dot4(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
float4 Negated(const float4& q) { return float4{-q.x, -q.y, -q.z, -q.w}; }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The shortest rotation from u to v; none when either has no length or they point apart exactly.
float4 ShortestRotation(const float3& u, const float3& v)
{
    // Cross product and dot plus both lengths form an unnormalised half-angle quaternion. For u =
    // x and v = y it is (0, 0, 1, 1), which normalises to 90 degrees about z.
    const float3 axis = Cross(u, v);
    const float4 q{axis.x, axis.y, axis.z, Dot(u, v) + Length(u) * Length(v)};
    if (!(Dot4(q, q) > 0.0f))
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    return math::QuatNormalize(q);
}

// a moved towards b by w, on b's nearer sign, normalised.
float4 BlendRotation(const float4& a, const float4& b, float w)
{
    // q and -q are the same rotation; without the flip, a blend between opposite signs would pass
    // near zero or take the long way round.
    const float4 s = Dot4(a, b) < 0.0f ? Negated(b) : b;
    return math::QuatNormalize(float4{a.x + w * (s.x - a.x), a.y + w * (s.y - a.y), a.z + w * (s.z - a.z), a.w + w * (s.w - a.w)});
}

float4 PostQ(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = skeleton.m_Node[node].m_AxesId;
    // A negative axes id marks a node without axes; the identity makes its axes frame equal to its
    // own rotation.
    return id < 0 ? float4{0.0f, 0.0f, 0.0f, 1.0f} : skeleton.m_AxesArray[size_t(id)].m_PostQ;
}

float4 PreQ(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = skeleton.m_Node[node].m_AxesId;
    return id < 0 ? float4{0.0f, 0.0f, 0.0f, 1.0f} : skeleton.m_AxesArray[size_t(id)].m_PreQ;
}

// The node's global rotation in its axes frame.
float4 AxesFrame(const Skeleton& skeleton, const SkeletonPose& global, int32_t node)
{
    return math::QuatNormalize(math::QuatMul(global.m_X[node].q, PostQ(skeleton, node)));
}

// What MusclesToRotation gives for all-zero muscles: the pre rotation times the inverse post rotation.
float4 ZeroMuscleRotation(const Skeleton& skeleton, int32_t node)
{
    if (skeleton.m_Node[node].m_AxesId < 0)
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    return math::QuatNormalize(math::QuatMul(PreQ(skeleton, node), math::QuatConj(PostQ(skeleton, node))));
}

void ApplyWorldRotation(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t node, const float4& q)
{
    // The turn is multiplied on the left, so it acts about world axes. Nodes below keep their old
    // global values until a caller runs ComputeGlobalChain.
    global.m_X[node].q = math::QuatNormalize(math::QuatMul(q, global.m_X[node].q));
    ComputeLocalRotationChain(skeleton, global, local, node, node);
}

// The acos of the limb solver: atan(sqrt(1 - x²) / x), moved up by pi for negative x.
float ArcCosine(float x)
{
    if (x == 0.0f)
        return 0.5f * kPi;
    // For x = -0.5 the quotient is -1.732 and its arc tangent -pi/3; adding pi gives 2·pi/3. Zero
    // is handled above because it would divide by zero.
    const float a = std::atan(std::sqrt(1.0f - x * x) / x);
    return x < 0.0f ? kPi + a : a;
}

float4 AxisAngle(const float3& axis, float angle)
{
    // Sin and Cos work on four lanes; the half angle sits in the x lane and just that lane is read
    // back.
    const float4 half{0.5f * angle, 0.0f, 0.0f, 0.0f};
    const float s = math::Sin(half).x;
    return float4{axis.x * s, axis.y * s, axis.z * s, math::Cos(half).x};
}

float3 XAxis(const float4& q)
{
    // The direction that q turns the x axis to, which is the first column of its rotation matrix.
    // For axes frames this is the bone's twist axis.
    return float3{1.0f - 2.0f * (q.y * q.y + q.z * q.z), 2.0f * (q.x * q.y + q.w * q.z), 2.0f * (q.x * q.z - q.w * q.y), 0.0f};
}

float3 YAxis(const float4& q)
{
    return float3{2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z), 2.0f * (q.y * q.z + q.w * q.x), 0.0f};
}

struct LookFrame
{
    float4 head;   // the head's axes frame
    float3 eyes;   // the eye centre
    float3 headAt; // the head position
};

LookFrame ComputeLookFrame(const Human& human, const SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t head = human.m_HumanBoneIndex[kHead];
    const int32_t left = human.m_HumanBoneIndex[kLeftEye], right = human.m_HumanBoneIndex[kRightEye];
    const xform& h = global.m_X[head];
    // Both points start at the head's position, so a human lacking either eye looks from there.
    LookFrame f{AxesFrame(skeleton, global, head), h.t, h.t};
    if (left >= 0 && right >= 0)
    {
        const SkeletonPose& ref = *human.m_SkeletonPose;
        // The midpoint comes from the human's stored pose and is taken as an offset in the head's
        // space, so turning the eyes does not move the look origin.
        const float3 centre = Scaled(Add(ref.m_X[left].t, ref.m_X[right].t), 0.5f);
        f.eyes = Add(h.t, math::QuatRotate(h.q, Mul(centre, h.s)));
    }
    return f;
}

// Step 2: the target pulled back so the look turns at most (1 - clamp)·180 degrees.
float3 ClampLookTarget(const LookFrame& frame, const float3& target, float clamp)
{
    const float3 toTarget = Sub(target, frame.eyes);
    // The present look direction, given the target's distance, so that the turned vector still
    // ends at that distance from the eyes.
    const float3 look = math::QuatRotate(frame.head, float3{0.0f, -Length(toTarget), 0.0f, 0.0f});
    float4 q = ShortestRotation(look, toTarget);
    if (q.w < 0.0f)
        q = Negated(q);
    // q.w is the cosine of half the turn, so the limit is expressed the same way: clamp 0.5 allows
    // 90 degrees and k is cos 45 = 0.707. The sign flip above keeps q.w at or above 0, so k is
    // positive whenever the branch is taken.
    const float k = std::cos((1.0f - clamp) * 0.5f * kPi);
    if (k > q.w)
    {
        // Past the limit the turn eases back instead of stopping there. With k = 0.707 and a
        // target 120 degrees off, q.w is 0.5, the vector part shrinks by 0.707 and w becomes
        // 0.793, a turn of about 75 degrees. A target straight behind has q.w = 0 and gives no
        // turn at all.
        const float scale = q.w / k;
        q = float4{scale * q.x, scale * q.y, scale * q.z, k + (1.0f - k) * (k - q.w) / k};
    }
    return Add(frame.eyes, math::QuatRotate(q, look));
}

// The look weight's lanes are x for the clamp, y for the body, z for head and neck, and w for the
// eyes. The first look frame is read straight from global, so global must agree with local on
// entry.
void SolveLookAt(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t* index = human.m_HumanBoneIndex;
    const float4 c{Clamp01(pose.m_LookAtWeight.x), Clamp01(pose.m_LookAtWeight.y), Clamp01(pose.m_LookAtWeight.z),
                   Clamp01(pose.m_LookAtWeight.w)};
    const int32_t head = index[kHead], spine = index[kSpine], chest = index[kChest], neck = index[kNeck];
    if (head < 0 || spine < 0)
        return;
    float3 target = pose.m_LookAtPosition;
    LookFrame frame = ComputeLookFrame(human, global);

    if (c.x > 0.0f)
        target = ClampLookTarget(frame, target, c.x);

    if (c.y > 0.0f)
    {
        // With a chest, the spine takes half the weight and the chest then corrects what remains
        // with the full weight; without one the spine does it all.
        const float spineWeight = chest >= 0 ? 0.5f * c.y : c.y;
        // The body steps aim from the head's position, while the neck and head steps aim from the
        // eye centre.
        ApplyWorldRotation(skeleton, local, global, spine,
                           LookAtStep(global.m_X[spine].t, frame.headAt, frame.head, kHeadLookAxis, target, spineWeight));
        if (chest >= 0)
        {
            // Just the spine's own node was updated, so the chain up to the head is recomputed
            // before the chest measures how far the look is still off.
            ComputeGlobalChain(skeleton, local, global, head, spine);
            frame = ComputeLookFrame(human, global);
            ApplyWorldRotation(skeleton, local, global, chest,
                               LookAtStep(global.m_X[chest].t, frame.headAt, frame.head, kHeadLookAxis, target, c.y));
        }
    }

    if (c.z > 0.0f)
    {
        ComputeGlobalChain(skeleton, local, global, head, spine);
        if (neck >= 0)
        {
            frame = ComputeLookFrame(human, global);
            ApplyWorldRotation(skeleton, local, global, neck, LookAtStep(global.m_X[neck].t, frame.eyes, frame.head, kHeadLookAxis, target, 0.5f * c.z));
        }
        // The eye centre moves when the head turns about its joint, so one step does not land
        // exactly; each pass measures again. The weight is squared: c.z = 0.5 gives 0.25 per pass.
        for (int i = 0; i < kHeadIterations; ++i)
        {
            frame = ComputeLookFrame(human, global);
            ApplyWorldRotation(skeleton, local, global, head,
                               LookAtStep(global.m_X[head].t, frame.eyes, frame.head, kHeadLookAxis, target, c.z * c.z));
            ComputeGlobalChain(skeleton, local, global, head, head);
        }
    }

    if (c.w > 0.0f)
    {
        for (int eyeBone : {kLeftEye, kRightEye})
        {
            const int32_t eye = index[eyeBone];
            if (eye < 0)
                continue;
            // Starts at the spine so that the body, neck and head turns reach the eye.
            ComputeGlobalChain(skeleton, local, global, eye, spine);
            // Pivot and look origin are the same point here, so the eye's turn does not shift
            // where it looks from.
            const float3 at = global.m_X[eye].t;
            ApplyWorldRotation(skeleton, local, global, eye, LookAtStep(at, at, AxesFrame(skeleton, global, eye), kEyeLookAxis, target, c.w));
        }
    }
}

// child's rotation in the frame of node's parent, through the scratch chain node .. child.
float4 RotationFromParentOf(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& scratch, int32_t node, int32_t child)
{
    // Giving the parent an identity rotation in scratch makes the chain's results relative to that
    // parent. That value has to stay in place for KeepDirectionAndChildRotation, which is called
    // with the same node.
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    if (parent >= 0)
        scratch.m_X[parent].q = float4{0.0f, 0.0f, 0.0f, 1.0f};
    ComputeGlobalRotationChain(skeleton, local, scratch, child, node);
    return scratch.m_X[child].q;
}

// After node's rotation lost or took a twist: node's twist axis back to its saved direction, and the
// child's rotation (seen from node's parent) back to what it was.
void KeepDirectionAndChildRotation(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& scratch, int32_t node, int32_t child,
                                   const float4& saved, const float4& childRotation)
{
    // The node is settled first, because the child's new local rotation is worked out against it:
    // the scratch chain is rebuilt, the child's wanted rotation is put in, and its local value is
    // derived from that.
    KeepTwistAxis(skeleton, saved, local.m_X[node].q, node);
    ComputeGlobalRotationChain(skeleton, local, scratch, child, node);
    scratch.m_X[child].q = childRotation;
    ComputeLocalRotationChain(skeleton, scratch, local, child, child);
}

// The bend axis of the mid joint; a straight limb bends about the mid bone's own z axis (the axis
// its stretch muscle turns it about).
float3 BendAxis(const Skeleton& skeleton, const SkeletonPose& global, int32_t mid, const float3& upper, const float3& lower)
{
    // With upper running from root to mid and lower from mid to end, a positive turn of the mid
    // about this axis bends the limb further. SolveTwoBoneLimb relies on that sign.
    const float3 n = Cross(upper, lower);
    const float length = Length(n);
    if (length > 0.0f)
        return Scaled(n, 1.0f / length);
    const float4 frame = AxesFrame(skeleton, global, mid);
    return float3{2.0f * (frame.x * frame.z + frame.w * frame.y), 2.0f * (frame.y * frame.z - frame.w * frame.x),
                  1.0f - 2.0f * (frame.x * frame.x + frame.y * frame.y), 0.0f};
}
} // namespace

// Returns human bone numbers, not skeleton nodes; callers map them through m_HumanBoneIndex. The
// goal index is not checked and must be below kGoalCount.
GoalChain GetGoalChain(int goal)
{
    const int32_t* row = kGoalChains[goal];
    return GoalChain{row[0], row[1], row[2]};
}

float4 ComputeGoalHint(const Human& human, const SkeletonPose& global, int goal)
{
    const GoalChain chain = GetGoalChain(goal);
    const int32_t mid = human.m_HumanBoneIndex[chain.mid];
    const float3& elbow = global.m_X[mid].t;
    // A hand's hint is the elbow itself, which asks for no swivel in this pose. A foot's hint is
    // moved from the knee along minus y of the foot's axes frame, by 0.25 at a scale of 1, so it
    // follows the foot's orientation.
    if (goal == kLeftHandGoal || goal == kRightHandGoal)
        return float4{elbow.x, elbow.y, elbow.z, 0.0f};
    const int32_t end = human.m_HumanBoneIndex[chain.end];
    const float3 y = YAxis(AxesFrame(*human.m_Skeleton, global, end));
    const float3 hint = Sub(elbow, Scaled(y, kFootHintDrop * human.m_Scale));
    return float4{hint.x, hint.y, hint.z, 0.0f};
}

float4 LookAtStep(const float3& c, const float3& b, const float4& d, const float3& axis, const float3& target, float weight)
{
    // c is the pivot, b the point looked from and d the frame that axis belongs to. The look point
    // is set as far from b as the target is, and the result is the weighted world turn about c
    // that brings it towards the target. When c and b differ, b moves with the turn, so a single
    // step is approximate.
    const float distance = Length(Sub(target, b));
    const float3 lookPoint = Sub(b, math::QuatRotate(d, Scaled(axis, distance)));
    const float4 q = ShortestRotation(Sub(lookPoint, c), Sub(target, c));
    return math::QuatWeight(q, weight);
}

void StretchLimb(const Skeleton& skeleton, int32_t root, int32_t mid, int32_t end, const float3& target, float stretch, SkeletonPose& local,
                 SkeletonPose& global)
{
    (void)skeleton;
    const float3& pr = global.m_X[root].t;
    const float length = Length(Sub(global.m_X[mid].t, pr)) + Length(Sub(global.m_X[end].t, global.m_X[mid].t));
    // A stretch of 0 leaves here, which also keeps the division by 2·stretch below from being by
    // zero.
    if (!(length > 0.0f) || !(stretch > 0.0f))
        return;
    const float ratio = Length(Sub(target, pr)) / length;
    if (ratio <= 1.0f - stretch)
        return;
    // Lengthening eases in from a ratio of 1 - stretch and is full at 1 + stretch. With stretch
    // 0.1, a target at exactly the limb's length gives k = 0.5 and a factor of 1.025; from 1.1 on
    // the factor stays at 1.1.
    const float k = Clamp01((ratio - (1.0f - stretch)) / (2.0f * stretch));
    const float factor = 1.0f + stretch * k * k;
    // Scales the two bones by the same factor, which keeps their proportions. Global positions are
    // left as they were, so the caller recomputes the chain before solving.
    local.m_X[mid].t = Scaled(local.m_X[mid].t, factor);
    local.m_X[end].t = Scaled(local.m_X[end].t, factor);
}

// 1 pre-bend, 2 joint angles now and wanted by the law of cosines, 3 bend the mid joint and blend by
// weight, 4 swing the root onto the goal, blended back by (1 - weight)^4.
void SolveTwoBoneLimb(const Skeleton& skeleton, int32_t root, int32_t mid, int32_t end, const float3& goal, SkeletonPose& local,
                      SkeletonPose& global, float weight)
{
    // Saved before the pre-bend, so that the blends at the end go back to the incoming pose and
    // not to the pre-bent one.
    const float4 savedRoot = local.m_X[root].q;
    const float4 savedMid = local.m_X[mid].q;
    const float4 m = RotationToMuscles(skeleton, local, mid);
    MusclesToRotation(skeleton, local, float4{m.x * kPreBend.x, m.y * kPreBend.y, m.z * kPreBend.z, 0.0f}, mid);
    ComputeGlobalChain(skeleton, local, global, end, mid);

    // Copies, because the chain is recomputed further down. The root's position stays valid
    // throughout, since the root is turned but not moved.
    const float3 pr = global.m_X[root].t, pm = global.m_X[mid].t, pe = global.m_X[end].t;
    const float3 upper = Sub(pm, pr), lower = Sub(pe, pm);
    const float a = Length(upper), b = Length(lower);
    if (a > 0.0f && b > 0.0f)
    {
        const float d = Length(Sub(pe, pr)), e = Length(Sub(goal, pr));
        const float cosNow = std::clamp((a * a + b * b - d * d) / (2.0f * a * b), -1.0f, 1.0f);
        // A goal out of reach takes the cosine below -1: a = b = 1 and e = 3 give -3.5, which is
        // clamped to -1, a straight limb pointing at the goal.
        const float cosWanted = std::clamp((a * a + b * b - e * e) / (2.0f * a * b), -1.0f, 1.0f);
        // Both angles are the inner angle at the mid joint. With a = b = 1, d = 1.414 and e = 1
        // the joint goes from 90 to 60 degrees, so delta is +30 degrees and bends it further.
        const float delta = ArcCosine(cosNow) - ArcCosine(cosWanted);
        const float3 axis = BendAxis(skeleton, global, mid, upper, lower);
        global.m_X[mid].q = math::QuatNormalize(math::QuatMul(AxisAngle(axis, delta), global.m_X[mid].q));
        ComputeLocalChain(skeleton, global, local, mid, mid);
    }
    // A weight of 0 restores the mid joint exactly, pre-bend included. The end has then moved, so
    // its position is recomputed before the swing is measured.
    local.m_X[mid].q = BlendRotation(savedMid, local.m_X[mid].q, weight);
    ComputeGlobalChain(skeleton, local, global, end, mid);

    const float4 swing = ShortestRotation(Sub(global.m_X[end].t, pr), Sub(goal, pr));
    global.m_X[root].q = math::QuatNormalize(math::QuatMul(swing, global.m_X[root].q));
    ComputeLocalChain(skeleton, global, local, root, root);
    // The root follows much faster than the weight: at 0.5 just 0.0625 of the saved rotation is
    // blended back.
    const float keep = (1.0f - weight) * (1.0f - weight) * (1.0f - weight) * (1.0f - weight);
    local.m_X[root].q = BlendRotation(local.m_X[root].q, savedRoot, keep);
}

void SolveLimbHint(const Skeleton& skeleton, int32_t root, int32_t mid, int32_t end, const float3& hint, SkeletonPose& local,
                   SkeletonPose& global, float weight, float threshold)
{
    const float3 pr = global.m_X[root].t, pm = global.m_X[mid].t, pe = global.m_X[end].t;
    const float l = Length(Sub(pe, pr));
    // With the end on top of the root there is no line to swivel about.
    if (l == 0.0f)
        return;
    const float3 n = Scaled(Sub(pe, pr), 1.0f / l);
    // Removes the part along the root-to-end line. What is left of the mid joint and of the hint
    // are the two directions that should line up.
    const auto offLine = [&](const float3& v) { return Sub(v, Scaled(n, Dot(v, n))); };
    const float3 p = offLine(Sub(pm, pr));
    const float3 q = offLine(Sub(hint, pr));
    const float lp = Length(p), lq = Length(q);
    if (lp == 0.0f || lq == 0.0f)
        return;
    // In a nearly straight limb the mid joint's offset is too short to give a steady direction, so
    // below this distance the hint does nothing.
    const float m = threshold * (Length(Sub(pm, pr)) + Length(Sub(pe, pm)));
    if (!(lp > m))
        return;
    // Fades the hint in so that the limb does not snap when it crosses the threshold: an offset of
    // m gives 0, 1.5·m gives 0.5, and 2·m or more gives the full weight.
    const float k = (lp > 2.0f * m ? 1.0f : 1.0f - (2.0f * m - lp) / m) * weight;
    // p and q are both perpendicular to the line, so their cross product lies along it: the root's
    // turn swivels the mid joint and leaves the end where it is. Scaling just the vector part by k
    // makes the turn partial.
    const float3 axis = Scaled(Cross(p, q), k);
    const float4 turn{axis.x, axis.y, axis.z, Dot(p, q) + lp * lq};
    // A hint exactly opposite the mid joint gives a zero quaternion and no preferred side, so the
    // limb is left alone.
    if (!(Dot4(turn, turn) > 0.0f))
        return;
    global.m_X[root].q = math::QuatNormalize(math::QuatMul(math::QuatNormalize(turn), global.m_X[root].q));
    ComputeLocalChain(skeleton, global, local, root, root);
}

void SetEndRotation(const Human& human, const float4& rotation, int goal, SkeletonPose& local, SkeletonPose& global, SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const GoalChain chain = GetGoalChain(goal);
    const int32_t end = human.m_HumanBoneIndex[chain.end], mid = human.m_HumanBoneIndex[chain.mid];
    const int32_t parent = skeleton.m_Node[end].m_ParentId;
    // The wanted global rotation is made relative to the end's parent, so the parent's global
    // rotation must be current. The end's own global entry is not updated.
    local.m_X[end].q = math::QuatNormalize(math::QuatMul(math::QuatConj(global.m_X[parent].q), rotation));
    TransferEndTwist(human, local, scratch, mid, end, kTwistTransferPasses, kMinTwistDegrees);
}

// 1 the end's rotation seen from the mid's parent, 2 its twist (stop when small), 3 the mid bone
// turned so the untwisted end reaches the same rotation, 4 the mid keeps its direction, the end its
// orientation relative to the mid's parent.
void TransferEndTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int32_t mid, int32_t end, int iterations,
                      float minimumDegrees)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    // The goal that every pass works back to: the end's orientation relative to the mid's parent,
    // which must come out unchanged.
    const float4 h = RotationFromParentOf(skeleton, local, scratch, mid, end);
    const float4 saved = local.m_X[mid].q;
    float previous = 0.0f;
    for (int pass = 0; pass < iterations; ++pass)
    {
        // Taking off the pre and post rotations leaves the end's rotation in its axes frame, where
        // x / w is the tangent of half the twist. With x = 0.5 and w = 0.866 that is 30 degrees,
        // so the twist is 60.
        const float4 r = math::QuatNormalize(math::QuatMul(math::QuatMul(math::QuatConj(PreQ(skeleton, end)), local.m_X[end].q), PostQ(skeleton, end)));
        const float w = math::RatioW(r.w);
        const float degrees = std::fabs(2.0f * std::atan(r.x / w)) * kRadiansToDegrees;
        // The test for a growing twist starts with the third pass; SetEndRotation asks for a
        // single pass and does not reach it.
        if (degrees < minimumDegrees || (pass >= 2 && degrees > previous))
            return;
        previous = degrees;
        local.m_X[mid].q = ZeroMuscleRotation(skeleton, mid);
        local.m_X[end].q = ZeroMuscleRotation(skeleton, end);
        ComputeGlobalRotationChain(skeleton, local, scratch, end, mid);
        const float4 reached = scratch.m_X[end].q;
        // Multiplying on the left by h times the inverse of what was reached makes the untwisted
        // end arrive at h, with the mid doing all the turning.
        local.m_X[mid].q = math::QuatNormalize(math::QuatMul(math::QuatMul(h, math::QuatConj(reached)), local.m_X[mid].q));
        // That turn also swung the mid off its direction. Swinging it back leaves the mid with the
        // twist it took over, and the end's local rotation is rebuilt to give h again.
        KeepDirectionAndChildRotation(skeleton, local, scratch, mid, end, saved, h);
    }
}

void KeepTwistAxis(const Skeleton& skeleton, const float4& saved, float4& rotation, int32_t node)
{
    const float4 post = PostQ(skeleton, node);
    const float3 now = XAxis(math::QuatNormalize(math::QuatMul(rotation, post)));
    const float3 before = XAxis(math::QuatNormalize(math::QuatMul(saved, post)));
    // The shortest rotation between the two axes brings the direction back without adding a roll
    // of its own, so the twist just given to the node survives. The parameter rotation is changed
    // in place.
    rotation = math::QuatNormalize(math::QuatMul(ShortestRotation(now, before), rotation));
}

void TwistBone(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int bone, int child, float weight)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t b = human.m_HumanBoneIndex[bone], k = human.m_HumanBoneIndex[child];
    if (b < 0 || k < 0)
        return;
    // Must be taken before the bone changes; it is what the child is put back to.
    const float4 childRotation = RotationFromParentOf(skeleton, local, scratch, b, k);
    const float4 saved = local.m_X[b].q;
    float4 m = RotationToMuscles(skeleton, local, b);
    // x is the twist muscle. A weight of 1 keeps the twist, 0.5 halves it and 0 removes it; the
    // child's rebuilt local rotation takes up what the bone lost.
    m.x *= weight;
    MusclesToRotation(skeleton, local, m, b);
    KeepDirectionAndChildRotation(skeleton, local, scratch, b, k, saved, childRotation);
}

void DistributeHumanTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch)
{
    // Within a limb the lower bone goes first. The twist taken from the upper bone ends up in the
    // lower bone's local rotation; in the other order the lower bone's weight would scale that
    // part again.
    const struct
    {
        int bone, child;
        float weight;
    } steps[] = {
        {kLeftLowerArm, kLeftHand, human.m_ForeArmTwist},       {kLeftUpperArm, kLeftLowerArm, human.m_ArmTwist},
        {kRightLowerArm, kRightHand, human.m_ForeArmTwist},     {kRightUpperArm, kRightLowerArm, human.m_ArmTwist},
        {kLeftLowerLeg, kLeftFoot, human.m_LegTwist},           {kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist},
        {kRightLowerLeg, kRightFoot, human.m_LegTwist},         {kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist},
    };
    for (const auto& step : steps)
        TwistBone(human, local, scratch, step.bone, step.child, step.weight);
}

// 1 weights, 2 clamp, 3 body, 4 head, 5 eyes (SolveLookAt), 6 goal positions with stretch and hint,
// 7 goal rotations.
void SolveHumanIK(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global, SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t* index = human.m_HumanBoneIndex;
    // Runs before the goals because turning the spine and chest carries the arms along; the limbs
    // then reach from the final body pose.
    SolveLookAt(human, pose, local, global);

    const int32_t hips = index[kHips];
    for (int g = 0; g < kGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        const GoalChain chain = GetGoalChain(g);
        const int32_t end = index[chain.end], root = index[chain.root], mid = index[chain.mid];
        if (goal.m_WeightT > 0.0f)
        {
            const float w = Clamp01(goal.m_WeightT);
            // Starts at the hips because the look-at, or an earlier limb, may have left global
            // values behind the local ones.
            ComputeGlobalChain(skeleton, local, global, end, hips);
            const float3& at = global.m_X[end].t;
            // The stretch is judged by the blended target, halfway at a weight of 0.5, while the
            // two-bone solver gets the full goal and does its own blending.
            const float3 target = Add(at, Scaled(Sub(goal.m_X.t, at), w));
            const float stretch = g < kLeftHandGoal ? human.m_LegStretch : human.m_ArmStretch;
            StretchLimb(skeleton, root, mid, end, target, w * stretch, local, global);
            // Brings the stretched bone lengths into global, from which the solver measures its
            // triangle.
            ComputeGlobalChain(skeleton, local, global, end, root);
            SolveTwoBoneLimb(skeleton, root, mid, end, goal.m_X.t, local, global, w);
        }
        if (goal.m_HintWeightT > 0.0f)
        {
            // The solver's final blend changed the root's local rotation alone, so the limb is
            // recomputed before the hint measures it.
            ComputeGlobalChain(skeleton, local, global, end, root);
            SolveLimbHint(skeleton, root, mid, end, goal.m_HintT, local, global, Clamp01(goal.m_HintWeightT), kHintThreshold);
        }
    }

    // A second loop, so that the rotations are set on limbs whose positions and hints are
    // finished; turning the root or mid afterwards would carry the hand or foot off its rotation.
    for (int g = 0; g < kGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        if (!(goal.m_WeightR > 0.0f))
            continue;
        const float w = Clamp01(goal.m_WeightR);
        const int32_t end = index[GetGoalChain(g).end];
        ComputeGlobalChain(skeleton, local, global, end, hips);
        const float4 a = AxesFrame(skeleton, global, end);
        const float4 b = BlendRotation(a, goal.m_X.q, w);
        // The goal's rotation is given in the end's axes frame, so the blend is done there and the
        // post rotation is taken off again to get the bone's own global rotation. The finished
        // pose is in local; global is not refreshed after this.
        SetEndRotation(human, math::QuatNormalize(math::QuatMul(b, math::QuatConj(PostQ(skeleton, end)))), g, local, global, scratch);
    }
}
} // namespace gaitmor::human
