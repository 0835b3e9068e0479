#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Animation/gaitmor/HumanIK.h"
#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/MuscleSpace.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Tests/Runtime/Animation/HumanoidTestRig.h"

using namespace gaitmor;
using namespace gaitmor::human;
using namespace gaitmor::human::rigtest;
using gaitmor::math::float3;
using gaitmor::math::float4;
using gaitmor::math::xform;

namespace
{
constexpr double kPi = 3.14159265358979323846;

float4 AboutAxis(int axis, double angle)
{
    const float s = float(std::sin(angle / 2)), c = float(std::cos(angle / 2));
    return axis == 0 ? float4{s, 0, 0, c} : (axis == 1 ? float4{0, s, 0, c} : float4{0, 0, s, c});
}

double Distance(const float3& a, const float3& b)
{
    return std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) + double(a.z - b.z) * (a.z - b.z));
}

// The angle of the rotation between a and b, well conditioned near 0: from the chord between the
// normalised quaternions (on the nearer sign), |a - b| = 2 sin(angle / 4).
double AngleBetween(const float4& a, const float4& b)
{
    const double na = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z + double(a.w) * a.w);
    const double nb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z + double(b.w) * b.w);
    double minus = 0, plus = 0;
    const double pa[4] = {a.x / na, a.y / na, a.z / na, a.w / na}, pb[4] = {b.x / nb, b.y / nb, b.z / nb, b.w / nb};
    for (int i = 0; i < 4; ++i)
    {
        minus += (pa[i] - pb[i]) * (pa[i] - pb[i]);
        plus += (pa[i] + pb[i]) * (pa[i] + pb[i]);
    }
    return 4 * std::asin(std::min(1.0, std::sqrt(std::min(minus, plus)) / 2));
}

void ExpectSameRotation(const float4& a, const float4& b, double tolerance = 1e-4)
{
    EXPECT_LT(AngleBetween(a, b), tolerance) << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
                                             << ", " << b.z << ", " << b.w << ")";
}

bool AllFinite(const SkeletonPose& pose)
{
    for (uint32_t i = 0; i < pose.m_Count; ++i)
    {
        const xform& x = pose.m_X[i];
        for (float v : {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w})
            if (!std::isfinite(v))
                return false;
    }
    return true;
}

// The rig in its reference pose with the head looking along +z (its axes frame turned so that the
// look axis, -y, points forward), arms bent a little at the elbows and legs at the knees.
class IKRig : public Rig
{
public:
    IKRig()
    {
        Axes& head = skeleton->m_AxesArray[kHead];
        head.m_PostQ = AboutAxis(0, -kPi / 2);
        CopySkeletonPose(*reference, *local);
        for (int elbow : {kLeftLowerArm, kRightLowerArm})
            local->m_X[NodeOf(elbow)].q = AboutAxis(1, elbow == kLeftLowerArm ? -0.4 : 0.4);
        for (int knee : {kLeftLowerLeg, kRightLowerLeg})
            local->m_X[NodeOf(knee)].q = AboutAxis(0, 0.3);
        scratch = CreateSkeletonPose(kNodeCount, m_Scratch);
        CopySkeletonPose(*local, *scratch);
        Update();
    }
    void Update() { ComputeGlobalPose(*skeleton, *local, *global); }
    float3 At(int bone) const { return global->m_X[NodeOf(bone)].t; }
    float4 LookDirection() const
    {
        const float4 frame = math::QuatNormalize(math::QuatMul(global->m_X[NodeOf(kHead)].q, skeleton->m_AxesArray[kHead].m_PostQ));
        const float3 v = math::QuatRotate(frame, float3{0, -1, 0, 0});
        return float4{v.x, v.y, v.z, 0};
    }

    SkeletonPose* scratch = nullptr;

private:
    memory::ChainedAllocator m_Scratch{4096};
};

double AngleOfDirections(const float4& a, const float4& b)
{
    const double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    return std::acos(std::clamp(dot, -1.0, 1.0));
}
} // namespace

TEST(GaitmorHumanIK, GoalChainsHintsAndZeroWeights)
{
    const GoalChain rightHand = GetGoalChain(kRightHandGoal);
    EXPECT_EQ(rightHand.end, kRightHand);
    EXPECT_EQ(rightHand.root, kRightUpperArm);
    EXPECT_EQ(rightHand.mid, kRightLowerArm);
    EXPECT_EQ(GetGoalChain(kLeftFootGoal).mid, kLeftLowerLeg);

    IKRig rig;
    const float4 elbow = ComputeGoalHint(rig.human, *rig.global, kLeftHandGoal);
    EXPECT_NEAR(Distance(float3{elbow.x, elbow.y, elbow.z, 0}, rig.At(kLeftLowerArm)), 0.0, 1e-7);
    // A foot: below-behind the knee by a quarter of the scale along the foot's y axis.
    rig.human.m_Scale = 2.0f;
    const float4 knee = ComputeGoalHint(rig.human, *rig.global, kRightFootGoal);
    const float4 footFrame = rig.global->m_X[NodeOf(kRightFoot)].q;
    const float3 y = math::QuatRotate(footFrame, float3{0, 1, 0, 0});
    const float3 expected{rig.At(kRightLowerLeg).x - 0.5f * y.x, rig.At(kRightLowerLeg).y - 0.5f * y.y, rig.At(kRightLowerLeg).z - 0.5f * y.z, 0};
    EXPECT_NEAR(Distance(float3{knee.x, knee.y, knee.z, 0}, expected), 0.0, 1e-6);

    // No weight anywhere: nothing moves.
    HumanPose pose;
    pose.m_LookAtPosition = float3{1, 2, 3, 0};
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X.t = float3{0.5f, 0.5f, 0.5f, 0};
    std::vector<xform> before(rig.local->m_X.Get(), rig.local->m_X.Get() + kNodeCount);
    SolveHumanIK(rig.human, pose, *rig.local, *rig.global, *rig.scratch);
    EXPECT_EQ(std::memcmp(before.data(), rig.local->m_X.Get(), sizeof(xform) * kNodeCount), 0);
}

TEST(GaitmorHumanIK, TwoBoneLimbReachesBlendsAndStretches)
{
    IKRig rig;
    const int root = NodeOf(kLeftUpperArm), mid = NodeOf(kLeftLowerArm), end = NodeOf(kLeftHand);
    const float3 shoulder = rig.At(kLeftUpperArm);
    const float3 goal{shoulder.x - 0.3f, shoulder.y - 0.25f, shoulder.z + 0.15f, 0};

    HumanPose pose;
    pose.m_GoalArray[kLeftHandGoal].m_X.t = goal;
    pose.m_GoalArray[kLeftHandGoal].m_WeightT = 1.0f;
    SolveHumanIK(rig.human, pose, *rig.local, *rig.global, *rig.scratch);
    rig.Update();
    EXPECT_NEAR(Distance(rig.At(kLeftHand), goal), 0.0, 1e-4);
    EXPECT_NEAR(Distance(rig.At(kLeftUpperArm), shoulder), 0.0, 1e-6) << "the root stays where it is";

    // Weight 0.5: the bend is halfway between the saved and the solved one; the root keeps
    // (1 - 0.5)^4 of its saved rotation.
    IKRig full, half;
    SolveTwoBoneLimb(*full.skeleton, root, mid, end, goal, *full.local, *full.global, 1.0f);
    SolveTwoBoneLimb(*half.skeleton, root, mid, end, goal, *half.local, *half.global, 0.5f);
    const float4 saved = IKRig().local->m_X[mid].q;
    const float4 solved = full.local->m_X[mid].q;
    const float4 halfway = math::QuatNormalize(float4{(saved.x + solved.x) / 2, (saved.y + solved.y) / 2, (saved.z + solved.z) / 2,
                                                      (saved.w + solved.w) / 2});
    ExpectSameRotation(half.local->m_X[mid].q, halfway, 1e-5);
    half.Update();
    EXPECT_GT(Distance(half.At(kLeftHand), goal), 1e-3);
    EXPECT_LT(Distance(half.At(kLeftHand), goal), Distance(IKRig().At(kLeftHand), goal));

    // Out of reach with a 5 % stretch: at a distance ratio of 1.02 the lower arm and hand offsets
    // grow by 1 + 0.05·k² with k = (1.02 - 0.95) / 0.1.
    IKRig stretched;
    const double reach = Distance(stretched.At(kLeftLowerArm), stretched.At(kLeftUpperArm)) +
                         Distance(stretched.At(kLeftHand), stretched.At(kLeftLowerArm));
    const float3 far{shoulder.x - float(1.02 * reach), shoulder.y, shoulder.z, 0};
    const float3 midBefore = stretched.local->m_X[mid].t, endBefore = stretched.local->m_X[end].t;
    StretchLimb(*stretched.skeleton, root, mid, end, far, 0.05f, *stretched.local, *stretched.global);
    const double k = (1.02 - 0.95) / 0.1, factor = 1 + 0.05 * k * k;
    EXPECT_NEAR(stretched.local->m_X[mid].t.x, midBefore.x * factor, 1e-5);
    EXPECT_NEAR(stretched.local->m_X[end].t.x, endBefore.x * factor, 1e-5);
    const float3 near{shoulder.x - float(0.9 * reach), shoulder.y, shoulder.z, 0};
    StretchLimb(*stretched.skeleton, root, mid, end, near, 0.05f, *stretched.local, *stretched.global);
    EXPECT_NEAR(stretched.local->m_X[mid].t.x, midBefore.x * factor, 1e-5) << "below 0.95 nothing stretches";

    // A fully straight limb still bends, about the mid bone's own z axis, and reaches.
    IKRig straight;
    straight.local->m_X[mid].q = float4{0, 0, 0, 1};
    straight.Update();
    SolveTwoBoneLimb(*straight.skeleton, root, mid, end, goal, *straight.local, *straight.global, 1.0f);
    straight.Update();
    EXPECT_NEAR(Distance(straight.At(kLeftHand), goal), 0.0, 1e-4);

    // A goal at the root: no direction to swing to, no NaN.
    IKRig degenerate;
    SolveTwoBoneLimb(*degenerate.skeleton, root, mid, end, shoulder, *degenerate.local, *degenerate.global, 1.0f);
    EXPECT_TRUE(AllFinite(*degenerate.local));
}

TEST(GaitmorHumanIK, LimbHintSwingsTheMidBone)
{
    IKRig rig;
    const int root = NodeOf(kRightUpperArm), mid = NodeOf(kRightLowerArm), end = NodeOf(kRightHand);
    const float3 pr = rig.At(kRightUpperArm), pe = rig.At(kRightHand);
    // The elbow sticks out along -z or +z of the root-hand line; the hint asks for +y.
    const float3 hint{(pr.x + pe.x) / 2, pr.y + 1.0f, (pr.z + pe.z) / 2, 0};
    SolveLimbHint(*rig.skeleton, root, mid, end, hint, *rig.local, *rig.global, 1.0f, 0.05f);
    rig.Update();
    const float3 pm = rig.At(kRightLowerArm);
    const float3 newEnd = rig.At(kRightHand);
    // The elbow's offset from the (unchanged) root-hand line now points at the hint.
    const double lx = newEnd.x - pr.x, ly = newEnd.y - pr.y, lz = newEnd.z - pr.z;
    const double l = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double px = pm.x - pr.x, py = pm.y - pr.y, pz = pm.z - pr.z;
    const double along = (px * lx + py * ly + pz * lz) / l;
    const double ox = px - along * lx / l, oy = py - along * ly / l, oz = pz - along * lz / l;
    EXPECT_GT(oy / std::sqrt(ox * ox + oy * oy + oz * oz), 0.999);
    EXPECT_NEAR(Distance(newEnd, pe), 0.0, 1e-5);

    // An elbow within 5 % of the limb length of the line is left alone.
    IKRig straight;
    straight.local->m_X[mid].q = AboutAxis(1, 0.05);
    straight.Update();
    const float4 before = straight.local->m_X[root].q;
    SolveLimbHint(*straight.skeleton, root, mid, end, hint, *straight.local, *straight.global, 1.0f, 0.05f);
    EXPECT_EQ(std::memcmp(&before, &straight.local->m_X[root].q, sizeof(float4)), 0);
}

TEST(GaitmorHumanIK, LookAtClampAndZeroLengthVectors)
{
    // A target behind, 150 degrees round from the look direction.
    const auto turnTowardsBehind = [](float clamp) {
        IKRig rig;
        const float4 start = rig.LookDirection();
        HumanPose pose;
        const float3 head = rig.At(kHead);
        pose.m_LookAtPosition = float3{head.x + float(2 * std::sin(150 * kPi / 180)), head.y + 0.05f, head.z + float(2 * std::cos(150 * kPi / 180)), 0};
        pose.m_LookAtWeight = float4{clamp, 0.0f, 1.0f, 0.0f};
        SolveHumanIK(rig.human, pose, *rig.local, *rig.global, *rig.scratch);
        rig.Update();
        EXPECT_TRUE(AllFinite(*rig.local));
        return AngleOfDirections(start, rig.LookDirection()) * 180 / kPi;
    };
    EXPECT_NEAR(turnTowardsBehind(0.0f), 150.0, 3.0);
    const double clamped = turnTowardsBehind(0.5f);
    EXPECT_LE(clamped, 90.0 + 0.5);
    EXPECT_GT(clamped, 20.0);

    // Body weight with a chest: the spine takes half, the chest the rest of what is left.
    IKRig body;
    HumanPose pose;
    const float3 head = body.At(kHead);
    pose.m_LookAtPosition = float3{head.x + 2.0f, head.y, head.z + 2.0f, 0};
    pose.m_LookAtWeight = float4{0.0f, 1.0f, 0.0f, 0.0f};
    SolveHumanIK(body.human, pose, *body.local, *body.global, *body.scratch);
    const double spine = AngleBetween(body.local->m_X[NodeOf(kSpine)].q, float4{0, 0, 0, 1});
    const double chest = AngleBetween(body.local->m_X[NodeOf(kChest)].q, float4{0, 0, 0, 1});
    EXPECT_GT(spine, 0.05);
    EXPECT_GT(chest, 0.05);
    EXPECT_FALSE(std::isnan(spine + chest));

    // A target at the node and at the look point: no rotation, no NaN.
    const float3 at{1, 2, 3, 0};
    const float4 none = LookAtStep(at, at, float4{0, 0, 0, 1}, float3{0, 1, 0, 0}, at, 1.0f);
    EXPECT_NEAR(none.w, 1.0f, 1e-6);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
}

TEST(GaitmorHumanIK, EndRotationTwistMovesOntoTheForearm)
{
    for (double degrees : {90.0, 0.03})
    {
        IKRig rig;
        const int mid = NodeOf(kLeftLowerArm), end = NodeOf(kLeftHand);
        rig.local->m_X[mid].q = float4{0, 0, 0, 1};
        rig.Update();
        const float4 midBefore = rig.local->m_X[mid].q;
        // The hand turned about the forearm axis (world x here).
        const float4 target = math::QuatMul(AboutAxis(0, degrees * kPi / 180), rig.global->m_X[end].q);
        SetEndRotation(rig.human, target, kLeftHandGoal, *rig.local, *rig.global, *rig.scratch);
        rig.Update();
        ExpectSameRotation(rig.global->m_X[end].q, target, 1e-4);
        if (degrees > 1.0)
        {
            ExpectSameRotation(rig.local->m_X[mid].q, AboutAxis(0, degrees * kPi / 180));
            ExpectSameRotation(rig.local->m_X[end].q, float4{0, 0, 0, 1});
        }
        else
        {
            EXPECT_EQ(std::memcmp(&midBefore, &rig.local->m_X[mid].q, sizeof(float4)), 0) << "a tiny twist stays on the hand";
        }
    }

    // Through the whole pass: a rotation goal at weight 1 reaches the goal frame.
    IKRig rig;
    HumanPose pose;
    const float4 goal = math::QuatMul(AboutAxis(0, 0.8), rig.global->m_X[NodeOf(kRightHand)].q);
    pose.m_GoalArray[kRightHandGoal].m_X.q = goal;
    pose.m_GoalArray[kRightHandGoal].m_WeightR = 1.0f;
    SolveHumanIK(rig.human, pose, *rig.local, *rig.global, *rig.scratch);
    rig.Update();
    ExpectSameRotation(rig.global->m_X[NodeOf(kRightHand)].q, goal, 1e-4);
}

TEST(GaitmorHumanIK, DistributeTwistKeepsTheHandsOrientation)
{
    IKRig rig;
    rig.human.m_ForeArmTwist = 0.5f;
    const int mid = NodeOf(kLeftLowerArm), end = NodeOf(kLeftHand);
    rig.local->m_X[mid].q = AboutAxis(0, 60 * kPi / 180);
    rig.Update();
    const float4 hand = rig.global->m_X[end].q;
    TwistBone(rig.human, *rig.local, *rig.scratch, kLeftLowerArm, kLeftHand, rig.human.m_ForeArmTwist);
    rig.Update();
    ExpectSameRotation(rig.local->m_X[mid].q, AboutAxis(0, 30 * kPi / 180), 1e-4);
    ExpectSameRotation(rig.global->m_X[end].q, hand, 1e-4);

    // All eight limb bones: every hand and foot keeps its world orientation.
    IKRig all;
    for (int bone : {kLeftUpperArm, kRightLowerArm, kLeftLowerLeg, kRightUpperLeg})
        all.local->m_X[NodeOf(bone)].q = math::QuatMul(all.local->m_X[NodeOf(bone)].q, AboutAxis(0, 0.5));
    all.Update();
    float4 ends[4];
    const int endBones[4] = {kLeftHand, kRightHand, kLeftFoot, kRightFoot};
    for (int i = 0; i < 4; ++i)
        ends[i] = all.global->m_X[NodeOf(endBones[i])].q;
    DistributeHumanTwist(all.human, *all.local, *all.scratch);
    all.Update();
    for (int i = 0; i < 4; ++i)
        ExpectSameRotation(all.global->m_X[NodeOf(endBones[i])].q, ends[i], 1e-4);
    EXPECT_TRUE(AllFinite(*all.local));
}
