/*
 * Converts between muscle values and the rotations of skeleton nodes, measures where a humanoid's
 * body is and how it is turned, and retargets a human pose onto a skeleton. The static tables tie
 * bones, axes and muscles together; the per-node Axes supply the limits, signs and frames that
 * MusclesToRotation applies and RotationToMuscles undoes. RetargetToSkeleton joins the parts in a
 * fixed order: muscles of missing bones are folded, rotations set, globals computed, and only then
 * is the body measured so the hips can be placed against it. A negative bone index means that the
 * skeleton lacks the bone.
 */
#include "Runtime/Animation/gaitmor/MuscleSpace.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "Runtime/Animation/gaitmor/EulerRotation.h"
#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Runtime/Animation/gaitmor/VectorOps.h"
#include "Runtime/Animation/gaitmor/XformKernels.h"
#include "Runtime/Foundation/Math/RotationOrder.h"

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
using math::Scaled;
using math::Sub;
using math::Midpoint;
using math::Normalized;

// One table of texts; each accessor adds its base.
constexpr const char* kNames[] = {
    // fingers
    "Thumb", "Index", "Middle", "Ring", "Little",
    // phalanges
    "Proximal", "Intermediate", "Distal",
    // finger values
    "1 Stretched", "Spread", "2 Stretched", "3 Stretched",
    // bones
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine", "Chest", "Neck",
    "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand",
    "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
    // muscles
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out"};
// Each base is the previous base plus that group's length, so the groups in kNames must keep this
// order. Bones start at 5 + 3 + 4 = 12 and muscles at 12 + 24 = 36, which makes muscle 0 "Spine
// Front-Back".
constexpr int kFingerNameBase = 0;
constexpr int kPhalangeNameBase = kFingerNameBase + kFingerCount;
constexpr int kFingerDoFNameBase = kPhalangeNameBase + kPhalangeCount;
constexpr int kBoneNameBase = kFingerDoFNameBase + kFingerDoFPerFinger;
constexpr int kMuscleNameBase = kBoneNameBase + kHumanBoneCount;
static_assert(kMuscleNameBase + kBodyDoFCount == 88 && std::size(kNames) == 88, "88 texts: 5 + 3 + 4 + 24 + 52");

// Per bone the muscles of its z, y and x axes (the stored order), -1 for a fixed axis.
constexpr int32_t kBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {18, 19, 20}, {26, 27, 28}, {21, -1, 22}, {29, -1, 30}, {23, 24, -1}, {31, 32, -1}, {0, 1, 2},
    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},  {34, 35, -1}, {43, 44, -1}, {36, 37, 38}, {45, 46, 47}, {39, -1, 40},
    {48, -1, 49}, {41, 42, -1}, {50, 51, -1}, {25, -1, -1}, {33, -1, -1}, {12, 13, -1}, {14, 15, -1}, {16, 17, -1}};
static_assert(std::size(kBoneMuscles) == kHumanBoneCount);

// Per TDoF the moved bone and the bone it moves against.
constexpr int32_t kTDoFBones[kTranslationDoFCount][2] = {{kSpine, kHips},         {kChest, kSpine},        {kNeck, kChest},
                                                         {kLeftUpperLeg, kHips},  {kRightUpperLeg, kHips}, {kLeftShoulder, kChest},
                                                         {kRightShoulder, kChest}};
static_assert(std::size(kTDoFBones) == kTranslationDoFCount);

constexpr double MassSum()
{
    double sum = 0.0;
    for (float m : kDefaultBoneMass)
        sum += double(m);
    return sum;
}
// The decimal masses are not exact in single precision; their sum is 82.5 to within that rounding.
static_assert(MassSum() > kDefaultBoneMassSum - 1e-4 && MassSum() < kDefaultBoneMassSum + 1e-4, "the default masses add up to 82.5");

// Slightly under a quarter turn, so the tangent taken of a clamped half angle stays finite and
// keeps the angle's sign.
constexpr float kMaxHalfAngle = 1.5707954f;
constexpr float kPi = 3.14159265358979f;
// Above this squared sine of the middle Euler angle the decomposition is gimbal-locked.
constexpr float kGimbalLockSine2 = 0.99999595f;
constexpr float kThird = 0.33333334f;
// The parts of a missing shoulder's two muscle values that are handed to the upper arm.
constexpr float kShoulderDownUpShare = 0.15f;
constexpr float kShoulderFrontBackShare = 0.28125f;

// Says how the twist about x combines with the swing about y and z. Other values fall through to
// using the three tangents directly.
enum AxesType : uint32_t
{
    kAxesTwistFirst = 1,
    kAxesTwistLast = 2,
    kAxesEuler = 3
};

float Lane(const float3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
float Lane(const float4& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// The node must be a valid index; callers test for a missing bone first. Null means that the node
// has no axes, which the conversions handle as a case of its own.
const Axes* NodeAxes(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = skeleton.m_Node[node].m_AxesId;
    return id < 0 ? nullptr : &skeleton.m_AxesArray[size_t(id)];
}

// The rotation matrix with columns x, y, z as a quaternion: the branch on the largest diagonal term.
float4 QuatFromColumns(const float3& x, const float3& y, const float3& z)
{
    // Each branch takes the root of a quantity that is well above zero in its case, so the
    // division by s stays stable. A half turn about x has trace -1 and a largest term x.x = 1: s =
    // 2 * sqrt(4) = 4, giving (1, 0, 0, 0).
    const float trace = x.x + y.y + z.z;
    float4 q;
    if (trace > 0.0f)
    {
        const float s = 0.5f / std::sqrt(trace + 1.0f);
        q = float4{(y.z - z.y) * s, (z.x - x.z) * s, (x.y - y.x) * s, 0.25f / s};
    }
    else if (x.x > y.y && x.x > z.z)
    {
        const float s = 2.0f * std::sqrt(1.0f + x.x - y.y - z.z);
        q = float4{0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
    }
    else if (y.y > z.z)
    {
        const float s = 2.0f * std::sqrt(1.0f + y.y - x.x - z.z);
        q = float4{(y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s};
    }
    else
    {
        const float s = 2.0f * std::sqrt(1.0f + z.z - x.x - y.y);
        q = float4{(z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s};
    }
    return math::QuatNormalize(q);
}

// The Euler angles of r = qz(az)·qy(ay)·qx(ax).
float4 EulerAngles(const float4& r)
{
    const float x = r.x, y = r.y, z = r.z, w = r.w;
    // This is minus the sine of ay, hence the negated arcsine below and the -s in the locked case.
    const float s = 2.0f * (x * z - y * w);
    if (s * s < kGimbalLockSine2)
        return float4{std::atan2(2.0f * (x * w + y * z), w * w + z * z - x * x - y * y), -std::asin(s),
                      std::atan2(2.0f * (z * w + x * y), w * w + x * x - y * y - z * z), 0.0f};
    // Gimbal lock: ay is a quarter turn and only a sum of ax and az is defined; all of it goes to ax,
    // read from what is left once the quarter turn about y is taken off.
    const float ay = std::copysign(0.5f * kPi, -s);
    // With ay at 90 degrees, az = 30 and ax = 10 come back as ax = -20 and az = 0, which is the
    // same rotation.
    const float4 quarter{0.0f, std::sin(0.5f * ay), 0.0f, std::cos(0.5f * ay)};
    const float4 rest = math::QuatMul(math::QuatConj(quarter), r);
    return float4{2.0f * std::atan2(rest.x, rest.w), ay, 0.0f, 0.0f};
}

// |a| + pi reduced modulo 2 pi, minus pi, the sign of a restored.
float WrapAngle(float a)
{
    const float wrapped = std::fmod(std::fabs(a) + kPi, 2.0f * kPi) - kPi;
    return std::copysign(wrapped, a);
}

// Returns the values in x, y, z order, with 0 on fixed axes. The left lower leg's row {21, -1, 22}
// gives x = muscle 22 (twist), y = 0 and z = muscle 21 (stretch).
float4 BoneMuscles(const HumanPose& pose, int bone)
{
    float lanes[3] = {};
    for (int axis = 0; axis < 3; ++axis)
    {
        const int muscle = GetBoneMuscle(bone, axis);
        lanes[axis] = muscle < 0 ? 0.0f : pose.m_DoFArray[muscle];
    }
    return float4{lanes[0], lanes[1], lanes[2], 0.0f};
}

void SetFingerRotations(const Skeleton& skeleton, const Hand& hand, const HandPose& pose, SkeletonPose& local)
{
    for (int finger = 0; finger < kFingerCount; ++finger)
    {
        // Four values per finger in the order first stretch, spread, second stretch, third
        // stretch; finger 2 starts at value 8.
        const float* v = pose.m_DoFArray + kFingerDoFPerFinger * finger;
        // Proximal: spread about y, first stretch about z; the others their own stretch.
        const float4 phalanges[kPhalangeCount] = {{0.0f, v[1], v[0], 0.0f}, {0.0f, 0.0f, v[2], 0.0f}, {0.0f, 0.0f, v[3], 0.0f}};
        for (int p = 0; p < kPhalangeCount; ++p)
        {
            // Nodes are stored finger by finger, three phalanges each: finger 2, phalange 1 is
            // entry 7. A missing phalange is skipped without affecting the others.
            const int32_t node = hand.m_HandBoneIndex[kPhalangeCount * finger + p];
            if (node >= 0)
                MusclesToRotation(skeleton, local, phalanges[p], node);
        }
    }
}

// Clearing the source makes a second fold add nothing. Both indices must be real muscles, not the
// -1 of a fixed axis.
void FoldOnto(float* d, int from, int to, float share)
{
    d[to] += share * d[from];
    d[from] = 0.0f;
}
} // namespace

// The name accessors do not check the range; an index beyond its group would land in the next
// group's texts.
const char* GetFingerName(int index) { return kNames[kFingerNameBase + index]; }
const char* GetPhalangeName(int index) { return kNames[kPhalangeNameBase + index]; }
const char* GetFingerDoFName(int index) { return kNames[kFingerDoFNameBase + index]; }
const char* GetBoneName(int index) { return kNames[kBoneNameBase + index]; }
const char* GetMuscleName(int index) { return kNames[kMuscleNameBase + index]; }

// The rows are stored z, y, x while axis counts x, y, z, hence the reversal: axis 2 of the left
// shoulder reads column 0, muscle 34.
int GetBoneMuscle(int bone, int axis) { return kBoneMuscles[bone][2 - axis]; }

int GetTDoFBone(int index) { return index >= 0 && index < kTranslationDoFCount ? kTDoFBones[index][0] : -1; }
int GetTDoFReferenceBone(int index) { return index >= 0 && index < kTranslationDoFCount ? kTDoFBones[index][1] : -1; }

float LimitUnproject(float minimum, float maximum, float value)
{
    if (value < 0.0f)
        return minimum < 0.0f ? -minimum * value : (minimum > 0.0f ? value : 0.0f);
    return maximum > 0.0f ? value * maximum : (maximum < 0.0f ? value : 0.0f);
}

// The inverse of LimitUnproject with the same cases: -0.4 with a minimum of -0.8 gives -0.5. A
// zero limit answers 0 instead of dividing by it.
float LimitProject(float minimum, float maximum, float angle)
{
    if (angle < 0.0f)
        return minimum < 0.0f ? -angle / minimum : (minimum > 0.0f ? angle : 0.0f);
    return maximum > 0.0f ? angle / maximum : (maximum < 0.0f ? angle : 0.0f);
}

// Constructs over the given memory without destroying what was there, so earlier contents are
// simply overwritten by the defaults.
void InitHuman(Human& human) { new (&human) Human(); }
void InitHand(Hand& hand) { new (&hand) Hand(); }

// 1 no axes: the triple as rotation ratios; 2 Euler axes: the raw angles; 3 others: limited angles
// as half-angle tangents combined by type; 4 into the node's frame by its pre and post rotations.
float4 MusclesToRotation(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    // Only the rotation is written; the node's translation and scale stay as they were in local.
    float4& q = local.m_X[node].q;
    if (axes == nullptr)
    {
        // With w at 1 each value acts as the tangent of a half angle: (1, 0, 0) normalises to a
        // quarter turn about x.
        q = math::QuatNormalize(float4{muscles.x, muscles.y, muscles.z, 1.0f});
        return q;
    }
    float4 r;
    if (axes->m_Type == kAxesEuler)
        r = math::EulerRadiansToQuaternion(muscles, kOrderXYZ);
    else
    {
        float t[3];
        for (int i = 0; i < 3; ++i)
        {
            const float angle = WrapAngle(LimitUnproject(Lane(axes->m_Limit.m_Min, i), Lane(axes->m_Limit.m_Max, i), Lane(muscles, i)));
            const float half = std::clamp(0.5f * angle, -kMaxHalfAngle, kMaxHalfAngle);
            // Only the sign of m_Sgn counts, so its size does not scale the angle. It mirrors axes
            // that turn the other way.
            t[i] = std::copysign(1.0f, Lane(axes->m_Sgn, i)) * std::tan(half);
        }
        // These are the products of the twist (t0, 0, 0, 1) and the swing (0, t1, t2, 1) in either
        // order; w stays 1 in both. For t = (1, 0, 1) twist first gives (1, 1, 1, 1) and twist
        // last (1, -1, 1, 1).
        if (axes->m_Type == kAxesTwistFirst)
            r = float4{t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1.0f};
        else if (axes->m_Type == kAxesTwistLast)
            r = float4{t[0], t[1] - t[0] * t[2], t[2] + t[0] * t[1], 1.0f};
        else
            r = float4{t[0], t[1], t[2], 1.0f};
        r = math::QuatNormalize(r);
    }
    // Pre and post rotations bracket the muscle rotation. RotationToMuscles removes them with the
    // opposite conjugates, so a change here needs its mirror there.
    q = math::QuatNormalize(math::QuatMul(math::QuatMul(axes->m_PreQ, r), math::QuatConj(axes->m_PostQ)));
    return q;
}

float4 RotationToMuscles(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const float4& q = local.m_X[node].q;
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        const float w = RatioW(q.w);
        return float4{q.x / w, q.y / w, q.z / w, 0.0f};
    }
    // Solves q = pre * r * conj(post) for r, which relies on pre and post being unit quaternions.
    const float4 r = math::QuatNormalize(math::QuatMul(math::QuatMul(math::QuatConj(axes->m_PreQ), q), axes->m_PostQ));
    float angles[3];
    if (axes->m_Type == kAxesEuler)
    {
        const float4 euler = EulerAngles(r);
        angles[0] = euler.x;
        angles[1] = euler.y;
        angles[2] = euler.z;
    }
    else
    {
        const float w = RatioW(r.w);
        const float hx = r.x / w, hy = r.y / w, hz = r.z / w;
        // Undoes the twist and swing product. Twist first has hy = t1 + t0 * t2 and hz = t2 - t0 *
        // t1, so hy - hx * hz = t1 * (1 + t0 * t0), and k removes that factor. For (1, 1, 1) k is
        // 0.5, giving back t = (1, 0, 1).
        const float k = 1.0f / (1.0f + hx * hx);
        float t[3] = {hx, hy, hz};
        if (axes->m_Type == kAxesTwistFirst)
        {
            t[1] = (hy - hx * hz) * k;
            t[2] = (hz + hx * hy) * k;
        }
        else if (axes->m_Type == kAxesTwistLast)
        {
            t[1] = (hy + hx * hz) * k;
            t[2] = (hz - hx * hy) * k;
        }
        // Applying the sign twice cancels it, so the factor used in MusclesToRotation also serves
        // for the way back.
        for (int i = 0; i < 3; ++i)
            angles[i] = 2.0f * std::atan(std::copysign(1.0f, Lane(axes->m_Sgn, i)) * t[i]);
    }
    float values[3];
    for (int i = 0; i < 3; ++i)
        values[i] = LimitProject(Lane(axes->m_Limit.m_Min, i), Lane(axes->m_Limit.m_Max, i), angles[i]);
    return float4{values[0], values[1], values[2], 0.0f};
}

// Approximates where a bone's mass sits from joint positions in global. The bone itself must
// exist; p has no check for missing bones, so optional neighbours are tested with has, while the
// legs and upper arms are taken as present.
float3 HumanSegmentCentre(const Human& human, const SkeletonPose& global, int bone)
{
    const int32_t* index = human.m_HumanBoneIndex;
    const auto p = [&](int b) { return global.m_X[index[b]].t; };
    const auto has = [&](int b) { return index[b] >= 0; };
    switch (bone)
    {
    case kHips:
        return Scaled(Add(Add(p(kLeftUpperLeg), p(kRightUpperLeg)), p(kSpine)), kThird);
    case kLeftUpperLeg:
    case kRightUpperLeg:
    case kLeftLowerLeg:
    case kRightLowerLeg:
        // Left and right bones alternate, so adding 2 reaches the next joint down on the same
        // side, such as from the left upper leg to the left lower leg.
        return Midpoint(p(bone), p(bone + 2));
    case kSpine:
        // Without a chest the spine segment covers the whole trunk, so the upper arms pull the
        // centre up; the weights 0.1 + 0.45 + 0.45 add up to 1.
        if (!has(kChest))
            return Add(Scaled(p(kSpine), 0.1f), Scaled(Add(p(kLeftUpperArm), p(kRightUpperArm)), 0.45f));
        return Midpoint(p(kSpine), p(kChest));
    case kChest:
        // Needs the neck and both shoulders. If one is missing, the upper arms, which the skeleton
        // must have, stand in for them.
        if (has(kNeck) && has(kLeftShoulder) && has(kRightShoulder))
            return Scaled(Add(Add(p(kChest), p(kNeck)), Add(p(kLeftShoulder), p(kRightShoulder))), 0.25f);
        return Scaled(Add(Add(p(kChest), p(kLeftUpperArm)), p(kRightUpperArm)), kThird);
    case kNeck:
        // A head is not required of a humanoid: a neck without one is its own centre.
        return has(kHead) ? Midpoint(p(kNeck), p(kHead)) : p(kNeck);
    case kLeftShoulder:
    case kRightShoulder:
    case kLeftUpperArm:
    case kRightUpperArm:
    case kLeftLowerArm:
    case kRightLowerArm:
        return Midpoint(p(bone), p(bone + 2));
    default:
        return p(bone);
    }
}

float4 HumanBodyOrientation(const Human& human, const SkeletonPose& global)
{
    const int32_t* index = human.m_HumanBoneIndex;
    const auto p = [&](int b) { return global.m_X[index[b]].t; };
    // Up runs from the middle of the upper legs to the middle of the upper arms; right sums the
    // hip and shoulder lines, so a twisted trunk faces between the two.
    const float3 up = Normalized(Sub(Midpoint(p(kLeftUpperArm), p(kRightUpperArm)), Midpoint(p(kLeftUpperLeg), p(kRightUpperLeg))));
    const float3 right = Normalized(Add(Sub(p(kRightUpperLeg), p(kLeftUpperLeg)), Sub(p(kRightUpperArm), p(kLeftUpperArm))));
    const float3 forward = Cross(right, up);
    // The measured right need not be perpendicular to up, so it only serves to find forward; the
    // side column is then rebuilt perpendicular to both.
    const float3 side = Cross(up, forward);
    const float4 q = QuatFromColumns(side, up, forward);
    // Makes the result relative to the rotation kept in m_RootX: a pose whose measured orientation
    // equals it gives identity.
    return math::QuatNormalize(math::QuatMul(q, math::QuatConj(human.m_RootX.q)));
}

// The position is the mass-weighted mean of the segment centres. A missing bone leaves both the
// sum and the total mass, so the remaining bones still give a true mean. The globals must be
// current.
xform HumanBodyXform(const Human& human, const SkeletonPose& global)
{
    float3 sum;
    float mass = 0.0f;
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (human.m_HumanBoneIndex[bone] < 0)
            continue;
        sum = Add(sum, Scaled(HumanSegmentCentre(human, global, bone), human.m_HumanBoneMass[bone]));
        mass += human.m_HumanBoneMass[bone];
    }
    xform x;
    // Masses of nothing place the body at the hips' segment.
    x.t = mass > 0.0f ? Scaled(sum, 1.0f / mass) : HumanSegmentCentre(human, global, kHips);
    x.q = HumanBodyOrientation(human, global);
    return x;
}

// Changes the pose in place, which is why RetargetToSkeleton runs it on its work copy. It has to
// come before the rotations are set, because muscles of missing bones are skipped there and their
// motion would be lost.
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose)
{
    float* d = pose.m_DoFArray;
    const int32_t* index = human.m_HumanBoneIndex;
    // Neck nod, tilt and turn onto the head's; chest onto the spine; shoulders partly onto the arms.
    if (index[kNeck] < 0)
        for (int i = 0; i < 3; ++i)
            FoldOnto(d, GetBoneMuscle(kNeck, i), GetBoneMuscle(kHead, i), 1.0f);
    if (index[kChest] < 0)
        for (int i = 0; i < 3; ++i)
            FoldOnto(d, GetBoneMuscle(kChest, i), GetBoneMuscle(kSpine, i), 1.0f);
    // Shoulder down-up (z) and front-back (y) onto the upper arm's z and y.
    for (int side = 0; side < 2; ++side)
    {
        const int shoulder = side == 0 ? kLeftShoulder : kRightShoulder;
        const int arm = side == 0 ? kLeftUpperArm : kRightUpperArm;
        if (index[shoulder] >= 0)
            continue;
        // Only z and y are folded, since the shoulder has no muscle on x. A down-up value of 0.4
        // adds 0.06 to the arm's, and a front-back value of 0.4 adds 0.1125.
        FoldOnto(d, GetBoneMuscle(shoulder, 2), GetBoneMuscle(arm, 2), kShoulderDownUpShare);
        FoldOnto(d, GetBoneMuscle(shoulder, 1), GetBoneMuscle(arm, 1), kShoulderFrontBackShare);
    }
}

void SetBodyRotationsFromMuscles(const Human& human, const HumanPose& pose, SkeletonPose& local)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    // Starts after the hips, which have no muscles; their transform comes from the measured body
    // instead. Only local rotations change, so globals computed earlier are out of date
    // afterwards.
    for (int bone = kHips + 1; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        if (node >= 0)
            MusclesToRotation(skeleton, local, BoneMuscles(pose, bone), node);
    }
    // A hand needs both its flag and its pointer; otherwise its fingers keep the rotations already
    // in local.
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        SetFingerRotations(skeleton, *human.m_LeftHand, pose.m_LeftHandPose, local);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        SetFingerRotations(skeleton, *human.m_RightHand, pose.m_RightHandPose, local);
}

// Shifts each translating bone against its reference bone. Each pass rebuilds its chain from
// local, so the chest sees a spine that has already moved. It overwrites entries of global, which
// therefore no longer holds a consistent global pose.
void ApplyTDoF(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    for (int i = 0; i < kTranslationDoFCount; ++i)
    {
        const int32_t a = human.m_HumanBoneIndex[GetTDoFBone(i)];
        const int32_t b = human.m_HumanBoneIndex[GetTDoFReferenceBone(i)];
        if (a < 0 || b < 0)
            continue;
        // The chain from the reference bone down, seen from the reference's parent.
        const int32_t parent = skeleton.m_Node[b].m_ParentId;
        if (parent >= 0)
            global.m_X[parent] = xform{};
        // Taking the local transform as the global one keeps the body's placement in the world out
        // of the offset.
        global.m_X[b] = local.m_X[b];
        ComputeGlobalChain(skeleton, local, global, a, b);
        const xform& g = global.m_X[b];
        const float3& tdof = pose.m_TDoFArray[i];
        // Offsets are stored relative to the human's size: 0.1 with a human scale of 0.9 and a
        // bone scale of 1 moves the bone by 0.09.
        const float3 v{tdof.x * human.m_Scale * g.s.x, tdof.y * human.m_Scale * g.s.y, tdof.z * human.m_Scale * g.s.z, 0.0f};
        const Axes* axes = NodeAxes(skeleton, b);
        // The offset's axes are those of the reference bone's muscle frame, or the bone's own when
        // it has no axes.
        const float4 frame = axes == nullptr ? g.q : math::QuatNormalize(math::QuatMul(g.q, axes->m_PostQ));
        global.m_X[a].t = Add(global.m_X[a].t, math::QuatRotate(frame, v));
        // Only the moved bone goes back to local. The nodes below keep their local transforms and
        // so follow it.
        ComputeLocalChain(skeleton, global, local, a, a);
    }
}

// 1 copy, 2 root scaled and composed, 3 goals likewise (feet moved to the sole), 4 reference pose,
// 5 folding, 6 rotations, 7 globals, 8 hips under the body, 9 the muscle pose's limbs, 10 TDoF,
// 11 the body node.
void RetargetToSkeleton(const Human& human, const HumanPose& pose, const HumanPose* musclePose, const xform& rootX, HumanPose& work,
                        SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    // Folding and scaling happen on this copy, leaving the caller's pose untouched.
    CopyHumanPose(work, pose, 0);
    work.m_RootX.t = Scaled(work.m_RootX.t, human.m_Scale);
    work.m_RootX = math::ComposeXform(rootX, work.m_RootX);

    // A separate muscle pose supplies the goals too, while the root comes from pose in either
    // case.
    const HumanPose& goals = musclePose != nullptr ? *musclePose : pose;
    for (int g = 0; g < kGoalCount; ++g)
    {
        xform goal = goals.m_GoalArray[g].m_X;
        goal.t = Scaled(goal.t, human.m_Scale);
        goal = math::ComposeXform(rootX, goal);
        if (g == kLeftFootGoal || g == kRightFootGoal)
        {
            const int32_t foot = human.m_HumanBoneIndex[g == kLeftFootGoal ? kLeftFoot : kRightFoot];
            const Axes* axes = foot < 0 ? nullptr : NodeAxes(skeleton, foot);
            const float length = axes == nullptr ? 0.0f : axes->m_Length;
            // Steps back along the goal's own x axis by the foot's axis length; without a foot or
            // axes the length is 0 and the goal stays put.
            goal.t = Add(goal.t, math::QuatRotate(goal.q, float3{-length * goal.s.x, 0.0f, 0.0f, 0.0f}));
        }
        work.m_GoalArray[g].m_X = goal;
    }

    // Nodes that no muscle drives keep this reference pose, and the hips' placement below is
    // measured from it with the muscles applied.
    CopySkeletonPose(*human.m_SkeletonPose, local);
    FoldMissingBoneMuscles(human, work);
    SetBodyRotationsFromMuscles(human, work, local);
    ComputeGlobalPose(skeleton, local, global);

    const int32_t hips = human.m_HumanBoneIndex[kHips];
    const xform body = HumanBodyXform(human, global);
    const xform h = global.m_X[hips];
    const float4 inverse = math::QuatConj(body.q);
    // Expresses the hips in the body's frame, so that putting the root on node 0 places the body,
    // not the hips, there. With no rotation, hips at height 1 and a body at 1.1 give a local
    // height of -0.1.
    local.m_X[hips].t = math::QuatRotate(inverse, Sub(h.t, body.t));
    local.m_X[hips].q = math::QuatMul(inverse, h.q);
    local.m_X[hips].s = h.s;

    if (musclePose != nullptr)
    {
        // Comes after the hips are placed, so their offset still follows from the first pose's
        // limbs. The new values have not been folded yet, hence the second folding.
        CopyHumanPose(work, *musclePose, kCopyValuesOnly);
        FoldMissingBoneMuscles(human, work);
        SetBodyRotationsFromMuscles(human, work, local);
    }
    // Runs after the last rotation change, because the offsets are turned by the chain's final
    // rotations.
    if (human.m_HasTDoF)
        ApplyTDoF(human, work, local, global);
    // local is the result. global still dates from before the hips were moved, so a caller that
    // needs final globals must compute them from local.
    local.m_X[0] = work.m_RootX;
}
} // namespace gaitmor::human
