#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/gaitmor/RootBoneMotion.h"
#include "Runtime/Animation/gaitmor/RootMotion.h"
#include "Runtime/Animation/gaitmor/XformKernels.h"

using namespace gaitmor;
using gaitmor::math::float3;
using gaitmor::math::float4;
using gaitmor::math::xform;

namespace
{
constexpr int kChannelValues = 28; // motion, body and both foot goals, 7 each
constexpr double kPi = 3.14159265358979323846;

struct DQ
{
    double x, y, z, w;
};
struct DV
{
    double x, y, z;
};

DQ Mul(const DQ& a, const DQ& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
DQ Conj(const DQ& q) { return {-q.x, -q.y, -q.z, q.w}; }
DV Rotate(const DQ& q, const DV& v)
{
    const DQ r = Mul(Mul(q, DQ{v.x, v.y, v.z, 0}), Conj(q));
    return {r.x, r.y, r.z};
}
DQ AboutY(double angle) { return {0, std::sin(angle / 2), 0, std::cos(angle / 2)}; }
DQ AboutX(double angle) { return {std::sin(angle / 2), 0, 0, std::cos(angle / 2)}; }

// A clip whose channels 0..27 are values 0..27 of one constant clip; the value deltas hold the
// start and stop transforms of the channels.
class RootMotionClip
{
public:
    explicit RootMotionClip(bool motionCurves)
    {
        m_Constants.assign(kChannelValues, 0.0f);
        m_Clip.m_ConstantClip.data.m_Count = kChannelValues;
        m_Clip.m_ConstantClip.data.m_Data.Set(m_Constants.data());
        constant.m_Clip.Set(&m_Clip);
        for (int e = motionCurves ? 0 : kBodyChannelEntry; e < kChannelValues; ++e)
            constant.m_IndexArray[e] = e;
        m_Deltas.resize(kChannelValues);
        constant.m_ValueArrayDelta.m_Count = kChannelValues;
        constant.m_ValueArrayDelta.m_Data.Set(m_Deltas.data());
        SetDeltas(motionCurves ? kMotionChannelEntry : kBodyChannelEntry, DV{0, 0, 0}, DQ{0, 0, 0, 1}, DV{2, 0, 0}, AboutY(0.5));
        constant.m_StartTime = 0.0f;
        constant.m_StopTime = 2.0f;
        constant.m_KeepOriginalPositionY = false;
    }

    void SetDeltas(int entry, DV startT, DQ startQ, DV stopT, DQ stopQ)
    {
        const double start[7] = {startT.x, startT.y, startT.z, startQ.x, startQ.y, startQ.z, startQ.w};
        const double stop[7] = {stopT.x, stopT.y, stopT.z, stopQ.x, stopQ.y, stopQ.z, stopQ.w};
        for (int i = 0; i < 7; ++i)
            m_Deltas[entry + i] = ValueDelta{float(start[i]), float(stop[i])};
    }

    ClipMuscleConstant constant;

private:
    Clip m_Clip;
    std::vector<float> m_Constants;
    std::vector<ValueDelta> m_Deltas;
};

// Sampled values of the 28 channels.
struct Sample
{
    Sample() : values(kChannelValues, 0.0f)
    {
        for (int e : {3 + 3, 10 + 3, 17 + 3, 24 + 3})
            values[e] = 1.0f; // rotations w
    }
    Sample& Set(int entry, DV t, DQ q)
    {
        const double v[7] = {t.x, t.y, t.z, q.x, q.y, q.z, q.w};
        for (int i = 0; i < 7; ++i)
            values[entry + i] = float(v[i]);
        return *this;
    }
    ClipOutput Output() { return ClipOutput{values.data()}; }
    std::vector<float> values;
};

// The plain motion delta: previous^-1 · current (unit scales), velocities over dt.
void ExpectVelocities(const MotionOutput& out, DV prevT, DQ prevQ, DV curT, DQ curQ, double dt, double tolerance = 2e-5)
{
    const DQ inv = Conj(prevQ);
    const DV t = Rotate(inv, DV{curT.x - prevT.x, curT.y - prevT.y, curT.z - prevT.z});
    DQ q = Mul(inv, curQ);
    if (q.w < 0)
        q = DQ{-q.x, -q.y, -q.z, -q.w};
    const double s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    const double angle = 2 * std::atan2(s, q.w);
    const DV axisAngle = s == 0 ? DV{0, 0, 0} : DV{q.x / s * angle, q.y / s * angle, q.z / s * angle};
    EXPECT_NEAR(out.deltaTime, dt, 1e-6);
    EXPECT_NEAR(out.velocity.x, t.x / dt, tolerance);
    EXPECT_NEAR(out.velocity.y, t.y / dt, tolerance);
    EXPECT_NEAR(out.velocity.z, t.z / dt, tolerance);
    EXPECT_NEAR(out.angularVelocity.x, axisAngle.x / dt, tolerance);
    EXPECT_NEAR(out.angularVelocity.y, axisAngle.y / dt, tolerance);
    EXPECT_NEAR(out.angularVelocity.z, axisAngle.z / dt, tolerance);
}

void ExpectNear4(const float4& a, const float4& b, double tolerance = 2e-5)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

bool IsIdentity(const xform& x)
{
    return x.t.x == 0 && x.t.y == 0 && x.t.z == 0 && x.q.x == 0 && x.q.y == 0 && x.q.z == 0 && x.q.w == 1 && x.s.x == 1 && x.s.y == 1 &&
           x.s.z == 1;
}
} // namespace

TEST(GaitmorRootMotion, RotationVectorAndMotionRotation)
{
    const float h = float(std::sqrt(0.5));
    struct Case
    {
        float4 q;
        float4 expected;
        double tolerance;
    } cases[] = {
        {{0, h, 0, h}, {0, float(kPi / 2), 0, 0}, 1e-5},                            // a quarter turn about y
        {{0, 0, 0, 1}, {0, 0, 0, 0}, 0},                                            // none
        {{0, 0, float(std::sin(0.15)), float(std::cos(0.15))}, {0, 0, 0.3f, 0}, 1e-6}, // small, about z
        {{0, 0, 0, 4}, {0, 0, 0, 0}, 0},                                            // not normalised
        // A half turn: r rounds to just below 1, so 1 - r² keeps few digits; never a NaN.
        {{1, 0, 0, 0}, {float(kPi), 0, 0, 0}, 1e-3},
    };
    for (const Case& c : cases)
        ExpectNear4(RotationVector(c.q), c.expected, c.tolerance);

    // GetMotionRotation turns the angular velocity back into the rotation over deltaTime.
    MotionOutput out;
    out.deltaTime = 0.5f;
    out.angularVelocity = float4{0.4f, -0.8f, 0.2f, 0};
    const double a = std::sqrt(0.2 * 0.2 + 0.4 * 0.4 + 0.1 * 0.1);
    const float4 q = GetMotionRotation(out);
    const double k = std::sin(a / 2) / a;
    ExpectNear4(q, float4{float(0.2 * k), float(-0.4 * k), float(0.1 * k), float(std::cos(a / 2))}, 1e-6);
    out.velocity = float4{2, 4, 6, 0};
    ExpectNear4(GetMotionDisplacement(out), float4{1, 2, 3, 0}, 0);
    out.deltaTime = 0.0f;
    ExpectNear4(GetMotionRotation(out), float4{0, 0, 0, 1}, 0);
}

TEST(GaitmorRootMotion, ClipWithoutCurvesAndUnloopedDeltas)
{
    RootMotionClip bare(true);
    for (int& e : bare.constant.m_IndexArray)
        e = -1;
    Sample s;
    ClipOutput values = s.Output();
    MotionOutput out;
    out.deltaTime = 5.0f;
    ClipMotionInput input{0.5f, 0.1f, 1.0f};
    EvaluateRootMotion(bare.constant, input, values, values, out, false);
    EXPECT_EQ(out.deltaTime, 0.0f);
    EXPECT_TRUE(IsIdentity(out.motionX) && IsIdentity(out.bodyX) && IsIdentity(out.motionStopX));
    EXPECT_EQ(out.rootXZWeight, 0.0f);
    EXPECT_FALSE(HasMotionCurves(bare.constant));
    EXPECT_FALSE(HasBodyCurves(bare.constant));

    // Motion curves, not looping: the relative transform between the two times over the clip time.
    RootMotionClip clip(true);
    EXPECT_TRUE(HasMotionCurves(clip.constant));
    Sample previous, current;
    previous.Set(kMotionChannelEntry, DV{0.2, 0.0, 0.1}, AboutY(0.1));
    current.Set(kMotionChannelEntry, DV{0.6, 0.1, 0.3}, AboutY(0.35));
    ClipOutput p = previous.Output(), c = current.Output();
    input = ClipMotionInput{0.6f, 0.2f, 2.0f};
    EvaluateRootMotion(clip.constant, input, p, c, out, false);
    ExpectVelocities(out, DV{0.2, 0.0, 0.1}, AboutY(0.1), DV{0.6, 0.1, 0.3}, AboutY(0.35), 0.4 * 2.0 / 2.0);
    EXPECT_NEAR(out.motionX.t.x, 0.6f, 1e-6);
    EXPECT_NEAR(out.motionStopX.t.x, 2.0f, 1e-6);

    // Start-relative transforms: the start becomes the identity.
    input.startRelative = 1;
    EvaluateRootMotion(clip.constant, input, p, c, out, false);
    EXPECT_TRUE(IsIdentity(out.motionStartX));
    EXPECT_NEAR(out.motionStopX.t.x, 2.0f, 1e-6);
    EXPECT_NEAR(out.motionX.t.x, 0.6f, 1e-6);

    // Equal times: identity delta, zero velocities; speed 0: no delta time, no foot outputs.
    input = ClipMotionInput{0.3f, 0.3f, 1.0f};
    EvaluateRootMotion(clip.constant, input, p, c, out, true);
    EXPECT_EQ(out.deltaTime, 0.0f);
    ExpectNear4(out.velocity, float4{}, 0);
    ExpectNear4(out.angularVelocity, float4{}, 0);
    previous.Set(kLeftFootGoalChannelEntry, DV{0, 0, 0}, DQ{0, 0, 0, 1});
    current.Set(kLeftFootGoalChannelEntry, DV{0.5, 0, 0}, DQ{0, 0, 0, 1});
    input = ClipMotionInput{0.6f, 0.2f, 0.0f};
    EvaluateRootMotion(clip.constant, input, p, c, out, true);
    EXPECT_EQ(out.deltaTime, 0.0f);
    ExpectNear4(out.velocity, float4{}, 0);
    EXPECT_EQ(out.leftFootSpeed, 0.0f);
    EXPECT_TRUE(IsIdentity(out.leftFootDeltaX));

    // With speed: the foot moved 0.5 in the clip while the motion moved too; relative to the motion
    // of each time the two motions cancel and the foot delta is its own movement.
    input = ClipMotionInput{0.6f, 0.2f, 1.0f};
    EvaluateRootMotion(clip.constant, input, p, c, out, true);
    EXPECT_NEAR(out.leftFootSpeed, 0.5 / (0.4 * 2.0), 1e-4);
    EXPECT_NEAR(out.leftFootDeltaX.t.x, 0.5f, 1e-5);
    EXPECT_NEAR(out.rightFootSpeed, 0.0f, 1e-5);
    EXPECT_NEAR(out.leftFootAngularSpeed, 0.0f, 1e-4);
}

TEST(GaitmorRootMotion, LoopingClipAcrossCycleEnds)
{
    RootMotionClip clip(true);
    clip.constant.m_LoopTime = true;
    // The motion moves 2 along x and turns 0.5 about y per cycle; sampled at fractions 0.9 and 0.1.
    const auto motionAt = [](double f, DV& t, DQ& q) {
        t = DV{2 * f, 0, 0};
        q = AboutY(0.5 * f);
    };
    DV prevT, curT;
    DQ prevQ, curQ;
    motionAt(0.9, prevT, prevQ);
    motionAt(0.1, curT, curQ);
    Sample previous, current;
    previous.Set(kMotionChannelEntry, prevT, prevQ);
    current.Set(kMotionChannelEntry, curT, curQ);
    ClipOutput p = previous.Output(), c = current.Output();

    // Forwards over one cycle end: current' = stop · start^-1 · current (start is the identity).
    const DV stopT{2, 0, 0};
    const DQ stopQ = AboutY(0.5);
    const DV curTAccumulated = [&] {
        const DV r = Rotate(stopQ, curT);
        return DV{stopT.x + r.x, stopT.y + r.y, stopT.z + r.z};
    }();
    const DQ curQAccumulated = Mul(stopQ, curQ);
    MotionOutput out;
    ClipMotionInput input{1.1f, 0.9f, 1.0f};
    EvaluateRootMotion(clip.constant, input, p, c, out, false);
    ExpectVelocities(out, prevT, prevQ, curTAccumulated, curQAccumulated, 0.2 * 2.0);

    // Cycle steps: forwards is stop relative to start, backwards its inverse.
    const xform x = AccumulateCycles(xform{}, xform{}, out.motionStopX, -1, -1.0f);
    EXPECT_NEAR(x.t.x, 2.0f, 1e-6); // (n < 0) == (speed < 0): stop relative to start
    const xform back = AccumulateCycles(xform{}, xform{}, out.motionStopX, -1, 1.0f);
    const DV backT = Rotate(Conj(stopQ), DV{-2, 0, 0});
    EXPECT_NEAR(back.t.x, backT.x, 1e-6);
    EXPECT_NEAR(back.t.z, backT.z, 1e-6);
    // A speed of -0 counts as forward.
    EXPECT_NEAR(AccumulateCycles(xform{}, xform{}, out.motionStopX, 1, -0.0f).t.x, 2.0f, 1e-6);
    EXPECT_TRUE(IsIdentity(AccumulateCycles(xform{}, xform{}, out.motionStopX, 0, 1.0f)));
    // Two cycles at once take two steps.
    const xform two = AccumulateCycles(xform{}, xform{}, out.motionStopX, 2, 1.0f);
    const DV second = Rotate(stopQ, stopT);
    EXPECT_NEAR(two.t.x, 2 + second.x, 1e-5);
    EXPECT_NEAR(two.t.z, second.z, 1e-5);

    // Counted from cycle 0, the current motion transform sits one cycle on.
    input = ClipMotionInput{1.1f, 0.9f, 1.0f};
    input.cycleAbsolute = 1;
    EvaluateRootMotion(clip.constant, input, p, c, out, false);
    EXPECT_NEAR(out.motionX.t.x, curTAccumulated.x, 1e-5);
    EXPECT_NEAR(out.motionX.t.z, curTAccumulated.z, 1e-5);
}

TEST(GaitmorRootMotion, BodyDerivedMotionAndLoopBlendFlags)
{
    // The body leans forward (about x) and turns about y; the motion keeps the turn only.
    Sample previous, current;
    const DQ prevBody = Mul(AboutY(0.2), AboutX(0.3));
    const DQ curBody = Mul(AboutY(0.5), AboutX(0.3));
    previous.Set(kBodyChannelEntry, DV{0.1, 0.9, 0.2}, prevBody);
    current.Set(kBodyChannelEntry, DV{0.5, 1.0, 0.6}, curBody);
    ClipOutput p = previous.Output(), c = current.Output();
    const ClipMotionInput input{0.5f, 0.25f, 1.0f};
    const double dt = 0.25 * 2.0;

    RootMotionClip plain(false);
    EXPECT_FALSE(HasMotionCurves(plain.constant));
    EXPECT_TRUE(HasBodyCurves(plain.constant));
    MotionOutput out;
    EvaluateRootMotion(plain.constant, input, p, c, out, false);
    EXPECT_EQ(out.rootXZWeight, 1.0f);
    ExpectVelocities(out, DV{0.1, 0.9, 0.2}, AboutY(0.2), DV{0.5, 1.0, 0.6}, AboutY(0.5), dt);
    // The body relative to the motion keeps the lean.
    ExpectNear4(out.bodyX.q, float4{float(AboutX(0.3).x), 0, 0, float(AboutX(0.3).w)});
    EXPECT_NEAR(out.bodyX.t.y, 0.0f, 1e-6);

    struct FlagCase
    {
        const char* name;
        bool ClipMuscleConstant::*flag;
    } flags[] = {{"orientation", &ClipMuscleConstant::m_LoopBlendOrientation},
                 {"position y", &ClipMuscleConstant::m_LoopBlendPositionY},
                 {"position xz", &ClipMuscleConstant::m_LoopBlendPositionXZ}};
    for (const FlagCase& f : flags)
    {
        RootMotionClip clip(false);
        clip.constant.*f.flag = true;
        EvaluateRootMotion(clip.constant, input, p, c, out, false);
        const bool orientation = f.flag == &ClipMuscleConstant::m_LoopBlendOrientation;
        const bool y = f.flag == &ClipMuscleConstant::m_LoopBlendPositionY;
        const bool xz = f.flag == &ClipMuscleConstant::m_LoopBlendPositionXZ;
        EXPECT_EQ(out.angularVelocity.y == 0.0f, orientation) << f.name;
        EXPECT_EQ(out.velocity.y == 0.0f, y) << f.name;
        EXPECT_EQ(out.velocity.x == 0.0f && out.velocity.z == 0.0f, xz) << f.name;
        EXPECT_EQ(out.rootXZWeight, xz ? 0.0f : 1.0f) << f.name;
    }

    // Orientation offset of 90 degrees with the original orientation kept: the start faces the offset.
    RootMotionClip turned(false);
    turned.constant.m_OrientationOffsetY = 90.0f;
    turned.constant.m_KeepOriginalOrientation = true;
    turned.SetDeltas(kBodyChannelEntry, DV{1, 0.8, 1}, AboutY(0.4), DV{3, 0.8, 1}, AboutY(0.9));
    turned.constant.m_Level = 0.25f;
    turned.constant.m_KeepOriginalPositionY = true;
    EvaluateRootMotion(turned.constant, input, p, c, out, false);
    const DQ quarter = AboutY(kPi / 2);
    ExpectNear4(out.motionStartX.q, float4{0, float(quarter.y), 0, float(quarter.w)}, 1e-5);
    EXPECT_NEAR(out.motionStartX.t.y, 0.25f, 1e-6); // level minus the kept start height
    EXPECT_NEAR(out.motionStartX.t.x, 1.0f, 1e-6);
    // The current rotation: quarter · start^-1 · twist(current).
    const DQ expected = Mul(Mul(quarter, Conj(AboutY(0.4))), AboutY(0.5));
    ExpectNear4(out.motionX.q, float4{0, float(expected.y), 0, float(expected.w)}, 1e-5);
}

TEST(GaitmorRootMotion, MirrorOnceAndTwice)
{
    RootMotionClip clip(true);
    Sample previous, current;
    previous.Set(kMotionChannelEntry, DV{0.1, 0, 0.2}, AboutY(0.1));
    current.Set(kMotionChannelEntry, DV{0.4, 0.1, 0.5}, AboutY(0.3));
    current.Set(kLeftFootGoalChannelEntry, DV{-0.2, 0, 0.1}, DQ{0, 0, 0, 1});
    current.Set(kRightFootGoalChannelEntry, DV{0.3, 0, 0.4}, DQ{0, 0, 0, 1});
    ClipOutput p = previous.Output(), c = current.Output();
    ClipMotionInput input{0.6f, 0.2f, 1.0f};

    MotionOutput plain, mirrored, twice;
    EvaluateRootMotion(clip.constant, input, p, c, plain, true);
    input.mirror = 1;
    EvaluateRootMotion(clip.constant, input, p, c, mirrored, true);
    clip.constant.m_Mirror = true;
    EvaluateRootMotion(clip.constant, input, p, c, twice, true);

    EXPECT_NEAR(mirrored.velocity.x, -plain.velocity.x, 1e-6);
    EXPECT_NEAR(mirrored.velocity.z, plain.velocity.z, 1e-6);
    EXPECT_NEAR(mirrored.angularVelocity.y, -plain.angularVelocity.y, 1e-6);
    EXPECT_NEAR(mirrored.motionX.t.x, -plain.motionX.t.x, 1e-6);
    EXPECT_NEAR(mirrored.leftFootSpeed, plain.rightFootSpeed, 1e-5);
    EXPECT_NEAR(mirrored.rightFootSpeed, plain.leftFootSpeed, 1e-5);
    EXPECT_NE(plain.leftFootSpeed, plain.rightFootSpeed);

    // Both mirror flags cancel: every output the same bits as without mirroring.
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    EXPECT_TRUE(same(twice.velocity, plain.velocity) && same(twice.angularVelocity, plain.angularVelocity));
    EXPECT_TRUE(same(twice.motionX, plain.motionX) && same(twice.bodyX, plain.bodyX) && same(twice.motionStopX, plain.motionStopX));
    EXPECT_TRUE(same(twice.leftFootDeltaX, plain.leftFootDeltaX) && same(twice.rightFootDeltaX, plain.rightFootDeltaX));
}

TEST(GaitmorRootMotion, LoopBlendBendsTheBodyTowardsTheStart)
{
    RootMotionClip clip(true);
    clip.constant.m_LoopTime = true;
    clip.constant.m_LoopBlend = true;
    clip.constant.m_StartX.t = float3{0, 1, 0, 0};
    const DQ stopBodyQ = AboutY(0.6);
    clip.constant.m_StopX.t = float3{2.1f, 1, 0.2f, 0};
    clip.constant.m_StopX.q = float4{0, float(stopBodyQ.y), 0, float(stopBodyQ.w)};
    Sample s;
    s.Set(kBodyChannelEntry, DV{0, 1, 0}, DQ{0, 0, 0, 1});
    ClipOutput values = s.Output();
    MotionOutput out;
    const ClipMotionInput input{0.5f, 0.5f, 1.0f};
    EvaluateRootMotion(clip.constant, input, values, values, out, false);

    // A: the start body in the start motion's frame; B: the stop body in the stop motion's frame.
    const DQ stopMotionQ = AboutY(0.5);
    const DV a{0, 1, 0};
    const DV b = Rotate(Conj(stopMotionQ), DV{0.1, 1, 0.2});
    const DQ bq = Mul(Conj(stopMotionQ), stopBodyQ);
    const DV shift = Rotate(Conj(bq), DV{a.x - b.x, a.y - b.y, a.z - b.z});
    EXPECT_NEAR(out.bodyX.t.x, 0.5 * shift.x, 1e-5);
    EXPECT_NEAR(out.bodyX.t.y, 1 + 0.5 * shift.y, 1e-5);
    EXPECT_NEAR(out.bodyX.t.z, 0.5 * shift.z, 1e-5);
    const DQ turn = Conj(bq); // B^-1 · A with A's rotation the identity
    const double n = std::sqrt(0.25 * turn.y * turn.y + turn.w * turn.w);
    ExpectNear4(out.bodyX.q, float4{0, float(0.5 * turn.y / n), 0, float(turn.w / n)}, 1e-5);

    // Without the loop-blend flag the body stays as sampled.
    clip.constant.m_LoopBlend = false;
    EvaluateRootMotion(clip.constant, input, values, values, out, false);
    EXPECT_NEAR(out.bodyX.t.x, 0.0f, 1e-7);
    ExpectNear4(out.bodyX.q, float4{0, 0, 0, 1}, 1e-6);
}

namespace
{
// A root bone that walked, turned about the vertical and leaned: the motion takes the walk and the
// turn only, and the bone seen from the motion stands at its rest place with its lean kept.
TEST(GaitmorRootBoneMotion, TheMotionTakesTheWalkAndTheTurnAndLeavesTheLean)
{
    const float half = 0.5f * 1.2f; // a turn of 1.2 radians about y
    const float4 turn{0.0f, std::sin(half), 0.0f, std::cos(half)};
    const float4 lean{std::sin(0.15f), 0.0f, 0.0f, std::cos(0.15f)}; // 0.3 radians about x
    xform rest;
    rest.t = float3{0.2f, 1.0f, 0.0f, 0.0f};
    xform bone;
    bone.q = math::QuatMul(turn, lean);
    bone.t = math::ComposeXform(xform{float3{3.0f, 0.1f, -2.0f, 0.0f}, turn, float3{1.0f, 1.0f, 1.0f, 0.0f}}, rest).t;

    const xform motion = RootBoneMotionXform(bone, rest);
    EXPECT_NEAR(motion.q.x, 0.0f, 1e-5f);
    EXPECT_NEAR(motion.q.z, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(motion.q.y), std::fabs(turn.y), 1e-5f);
    const float sign = motion.q.w * turn.w >= 0.0f ? 1.0f : -1.0f;
    EXPECT_NEAR(motion.q.w * sign, turn.w, 1e-5f);
    EXPECT_NEAR(motion.t.x, 3.0f, 1e-5f);
    EXPECT_NEAR(motion.t.y, 0.1f, 1e-5f);
    EXPECT_NEAR(motion.t.z, -2.0f, 1e-5f);

    const xform left = math::RelativeXform(motion, bone);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR((&left.t.x)[k], (&rest.t.x)[k], 1e-5f) << "at rest, axis " << k;
    const float4 kept = math::QuatMul(left.q, math::QuatConj(rest.q));
    EXPECT_NEAR(std::fabs(kept.x), std::fabs(lean.x), 1e-5f) << "the lean stays the bone's";
    EXPECT_NEAR(kept.y, 0.0f, 1e-5f);
}
} // namespace
