/*
 * Turns the curve values of a muscle clip at two times into one motion record: velocities, the
 * body within the motion, the motion transforms and the foot speeds. EvaluateRootMotion runs the
 * steps, each of which works on the transforms the previous ones left, so their order matters.
 * Motion comes from the clip's own motion curves or, without them, is derived from the body. The
 * velocity helpers store a step as rates over deltaTime, and the two GetMotion functions turn
 * these rates back into a displacement and a rotation.
 */
#include "Runtime/Animation/gaitmor/RootMotion.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/gaitmor/EulerRotation.h"
#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/VectorOps.h"
#include "Runtime/Animation/gaitmor/XformKernels.h"

namespace gaitmor
{
namespace
{
using math::float3;
using math::float4;
using math::xform;
using math::RatioW;
using math::Add;
using math::Length;
using math::Mul;
using math::Scaled;
using math::Sub;

// Just under a quarter turn (1.5707963), where the cosine of the half angle would reach zero.
constexpr float kMaxOrientationHalfAngle = 1.5707954f;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr float kPi = 3.14159265358979f;

xform Inverse(const xform& a)
{
    xform r;
    r.q = math::QuatConj(a.q);
    r.s = math::SafeRcpScale(a.s);
    // Undoes scale, rotation and translation in reverse order: the translation is negated, turned
    // back, then divided by the scale.
    r.t = Mul(math::QuatRotate(r.q, Scaled(a.t, -1.0f)), r.s);
    return r;
}

// (a.t - b.t, a.q) seen from b, unit scale: the transform a in b's frame as the body step takes it.
xform UnscaledRelative(const xform& b, const xform& a)
{
    xform r;
    const float4 inverse = math::QuatConj(b.q);
    r.t = math::QuatRotate(inverse, Sub(a.t, b.t));
    r.q = math::QuatMul(inverse, a.q);
    return r;
}

constexpr float4 kFootMirrorTurn{0.0f, 1.0f, 0.0f, 0.0f};

void MirrorFoot(xform& x)
{
    human::MirrorXform(x);
    // The half turn about Y is multiplied on the right, so it acts in the mirrored foot's own
    // frame and leaves its position alone.
    x.q = math::QuatNormalize(math::QuatMul(x.q, kFootMirrorTurn));
}


xform ReadValues(const ClipMuscleConstant& clip, const float* values, uint32_t count, int first)
{
    return ReadChannelXform([&](int entry, float missing) { return ReadClipValue(clip, values, count, entry, missing); }, first);
}

xform ReadDelta(const ClipMuscleConstant& clip, int first, bool stop)
{
    return ReadChannelXform([&](int entry, float missing) { return ReadClipDeltaValue(clip, entry, stop, missing); }, first);
}

// A constant without its clip record has no values to read.
uint32_t ValueCount(const ClipMuscleConstant& clip, const float* values)
{
    // With a count of 0, ReadClipValue finds no index in range and returns the fallback for each
    // entry, so the null values are never dereferenced.
    return values == nullptr || clip.m_Clip.IsNull() ? 0 : GetClipCurveCount(*clip.m_Clip);
}

bool AnyEntry(const ClipMuscleConstant& clip, std::initializer_list<int> entries)
{
    return std::any_of(entries.begin(), entries.end(), [&](int e) { return clip.m_IndexArray[e] != -1; });
}

float3 FootPosition(const xform& placement, const float3& offset)
{
    // The offset is relative to the body, so it is scaled and turned by the placement before its
    // height can be compared with the body's.
    return Add(placement.t, math::QuatRotate(placement.q, Mul(placement.s, offset)));
}

float LowestOf(float height, const xform& placement, const float3& left, const float3& right)
{
    return std::min({height, FootPosition(placement, left).y, FootPosition(placement, right).y});
}

// The stop-time foot offset: the foot's start placement carried by the inverse of the clip's goal delta.
float3 StopFootOffset(const xform& footStart, const xform& goalDelta)
{
    return Add(footStart.t, math::QuatRotate(footStart.q, math::QuatRotate(math::QuatConj(goalDelta.q), Scaled(goalDelta.t, -1.0f))));
}

float4 OrientationOffset(float degrees)
{
    // Wraps to the short way round: 270 degrees become -90, a half angle of about -0.785 and the
    // quaternion (0, -0.707, 0, 0.707). The clamps below absorb rounding at the ends.
    float angle = std::remainder(degrees * kDegreesToRadians, 2.0f * kPi);
    angle = std::clamp(angle, -kPi, kPi);
    const float half = std::clamp(0.5f * angle, -kMaxOrientationHalfAngle, kMaxOrientationHalfAngle);
    const float4 sine = math::Sin(float4{half, 0.0f, 0.0f, 0.0f});
    const float4 cosine = math::Cos(float4{half, 0.0f, 0.0f, 0.0f});
    return float4{0.0f, sine.x, 0.0f, cosine.x};
}

struct CycleTime
{
    // t is the position within the cycle and weights the loop blend; cycles is the number of
    // loops, kept as a float until a caller converts it to int.
    float t = 0.0f;
    float cycles = 0.0f;
};

CycleTime ComputeCycleTime(const ClipMuscleConstant& clip, const ClipMotionInput& input, float normalizedTime)
{
    CycleTime c;
    // The clip's and the caller's cycle offsets are added, and both evaluated times get the same
    // sum, so an offset moves the phase without adding motion of its own.
    ComputeClipTime(clip.m_LoopTime, &c.t, &c.cycles, normalizedTime < 0.0f, normalizedTime, clip.m_StartTime, clip.m_StopTime,
                    clip.m_CycleOffset + input.cycleOffset, input.speed);
    return c;
}

// The four motion transforms of one evaluation: clip start and stop, previous and current time.
struct MotionTransforms
{
    xform start, stop, previous, current;
};

// Step 4 without motion curves: the body's ground projection, lowered to the feet, offset and baked.
void DeriveMotionFromBody(const ClipMuscleConstant& clip, bool isHuman, const xform (&body)[2], const xform (&feet)[2][2],
                          MotionTransforms& m, MotionOutput& output)
{
    xform* all[4] = {&m.start, &m.stop, &m.previous, &m.current};
    // Keeps only the turn about the vertical. This has to come first, since the orientation offset
    // below uses the start's rotation as a pure yaw.
    for (xform* x : all)
        x->q = math::QuatNormalize(float4{0.0f, x->q.y, 0.0f, x->q.w});

    if (clip.m_HeightFromFeet && isHuman)
    {
        const xform& leftGoal = clip.m_DeltaPose.m_GoalArray[human::kLeftFootGoal].m_X;
        const xform& rightGoal = clip.m_DeltaPose.m_GoalArray[human::kRightFootGoal].m_X;
        // Each of the four heights becomes the lowest of body, left foot and right foot. The feet
        // passed in must still be relative to the body, which holds because they are moved into
        // motion space only later.
        m.start.t.y = LowestOf(m.start.t.y, clip.m_StartX, clip.m_LeftFootStartX.t, clip.m_RightFootStartX.t);
        m.stop.t.y = LowestOf(m.stop.t.y, clip.m_StopX, StopFootOffset(clip.m_LeftFootStartX, leftGoal),
                              StopFootOffset(clip.m_RightFootStartX, rightGoal));
        m.previous.t.y = LowestOf(m.previous.t.y, body[0], feet[0][0].t, feet[0][1].t);
        m.current.t.y = LowestOf(m.current.t.y, body[1], feet[1][0].t, feet[1][1].t);
    }

    float4 offset = OrientationOffset(clip.m_OrientationOffsetY);
    const bool keepY = clip.m_KeepOriginalPositionY, keepXZ = clip.m_KeepOriginalPositionXZ;
    // Computed from the start before the loop below changes it. With m_Level 0.1, a start height
    // of 0.9 and keepY, the shift is -0.8 and the start lands at 0.1; with keepXZ it lands at x =
    // z = 0.
    const float3 level{keepXZ ? -m.start.t.x : 0.0f, clip.m_Level - (keepY ? m.start.t.y : 0.0f), keepXZ ? -m.start.t.z : 0.0f, 0.0f};
    // Cancels the start's own yaw: with a start at 30 degrees and an offset of 10, the start ends
    // at 10 and a pose at 50 ends at 30.
    if (clip.m_KeepOriginalOrientation)
        offset = math::QuatNormalize(math::QuatMul(offset, math::QuatConj(m.start.q)));
    for (xform* x : all)
    {
        x->t = Add(x->t, level);
        x->q = math::QuatNormalize(math::QuatMul(offset, x->q));
    }

    // A component set to the start's value no longer moves the character. The body is measured
    // against these transforms afterwards, so that movement stays in the body instead of being
    // lost. The start is the reference and is not in the list.
    for (xform* x : {&m.stop, &m.previous, &m.current})
    {
        if (clip.m_LoopBlendOrientation)
            x->q = m.start.q;
        if (clip.m_LoopBlendPositionY)
            x->t.y = m.start.t.y;
        if (clip.m_LoopBlendPositionXZ)
        {
            x->t.x = m.start.t.x;
            x->t.z = m.start.t.z;
        }
    }
    output.rootXZWeight = clip.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
}

// Step 6: the body in motion space bent towards a seamless loop by the cycle fraction t.
void LoopBlendBody(xform& body, const xform& startOffset, const xform& stopOffset, float t)
{
    // The correction is the difference between the start and stop offsets, weighted by t: at t = 0
    // the body is unchanged, and at t = 1 a body at stopOffset lands on startOffset, where the
    // next cycle begins. The translation must be done first because it uses the body's rotation
    // before the blend.
    const float4 inverseStop = math::QuatConj(stopOffset.q);
    const float3 shift = math::QuatRotate(inverseStop, Sub(startOffset.t, stopOffset.t));
    body.t = Add(body.t, math::QuatRotate(body.q, Scaled(shift, t)));
    body.q = math::QuatMul(body.q, math::QuatWeight(math::QuatMul(inverseStop, startOffset.q), t));
}

// Step 8: the delta rotation from its ratios to w, so its w is never negative.
void RewriteDeltaRotation(const ClipMuscleConstant& clip, bool bodyDerived, xform& delta)
{
    // Dividing by w removes the sign: (0, -0.6, 0, -0.8) gives the ratio 0.75 and, normalized, (0,
    // 0.6, 0, 0.8), the same rotation. RotationVector depends on this form.
    const float w = RatioW(delta.q.w);
    float4 r{delta.q.x / w, delta.q.y / w, delta.q.z / w, 1.0f};
    if (bodyDerived)
    {
        // Derived motion turns about the vertical only, and its baked components are set to
        // exactly 0 so that rounding in the compositions cannot build up as drift.
        r.x = r.z = 0.0f;
        if (clip.m_LoopBlendOrientation)
            r.y = 0.0f;
        if (clip.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (clip.m_LoopBlendPositionXZ)
            delta.t.x = delta.t.z = 0.0f;
    }
    delta.q = math::QuatNormalize(r);
}

float AngularSpeed(const float4& q, float deltaTime)
{
    const float w = RatioW(q.w);
    // Takes each axis's angle from its own ratio to w and returns the length of the three. The
    // caller must rule out a deltaTime of 0; a negative one gives a negative speed.
    const float3 angles{2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w), 0.0f};
    return Length(angles) / deltaTime;
}
} // namespace

void ResetMotionOutput(MotionOutput& output) { output = MotionOutput{}; }

// Only these four entries are tested, so a clip with a curve on entry 1 alone does not count as
// having motion curves.
bool HasMotionCurves(const ClipMuscleConstant& clip) { return AnyEntry(clip, {0, 2, 4, 6}); }
bool HasBodyCurves(const ClipMuscleConstant& clip) { return AnyEntry(clip, {7, 8, 10, 12}); }

float ReadClipValue(const ClipMuscleConstant& clip, const float* values, uint32_t count, int entry, float missing)
{
    const int32_t index = clip.m_IndexArray[entry];
    // Both an unbound entry (-1) and an index past the values end in the caller's fallback.
    return index >= 0 && uint32_t(index) < count ? values[index] : missing;
}

float ReadClipDeltaValue(const ClipMuscleConstant& clip, int entry, bool stop, float missing)
{
    const int32_t index = clip.m_IndexArray[entry];
    // The deltas have their own length, so the index is checked against that and not against the
    // clip's curve count.
    if (index < 0 || uint32_t(index) >= clip.m_ValueArrayDelta.size())
        return missing;
    const ValueDelta& delta = clip.m_ValueArrayDelta[uint32_t(index)];
    return stop ? delta.m_Stop : delta.m_Start;
}

uint32_t ClipOutputValueCount(const ClipMuscleConstant& clip, const ClipOutput& values)
{
    return ValueCount(clip, values.values);
}

xform ReadClipXform(const ClipMuscleConstant& clip, const ClipOutput& values, int firstEntry)
{
    return ReadValues(clip, values.values, ValueCount(clip, values.values), firstEntry);
}

xform ReadClipStartXform(const ClipMuscleConstant& clip, int firstEntry) { return ReadDelta(clip, firstEntry, false); }
xform ReadClipStopXform(const ClipMuscleConstant& clip, int firstEntry) { return ReadDelta(clip, firstEntry, true); }

xform AccumulateCycles(const xform& x, const xform& start, const xform& stop, int cycles, float speed)
{
    if (cycles == 0)
        return x;
    // The step goes from start to stop when cycles and speed have the same sign, with 0 counting
    // as positive. One cycle at speed 1 and minus one at speed -1 both step forward; minus one at
    // speed 1 steps back.
    const bool forward = (cycles < 0) == (speed < 0.0f);
    const xform step = forward ? math::ComposeXform(stop, Inverse(start)) : math::ComposeXform(start, Inverse(stop));
    xform sum;
    for (int i = 0, n = std::abs(cycles); i < n; ++i)
    {
        // Adds one step per cycle in the frame reached so far, so a clip that turns follows a
        // curved path. Without a turn, a start at 0, a stop at 2 and three cycles carry x from 0.5
        // to 6.5. Scale is not accumulated.
        sum.t = Add(sum.t, math::QuatRotate(sum.q, step.t));
        sum.q = math::QuatMul(sum.q, step.q);
    }
    return math::ComposeXform(sum, x);
}

float4 RotationVector(const float4& q)
{
    const float4 n = math::QuatNormalize(q);
    const float3 v{n.x, n.y, n.z, 0.0f};
    // r is the sine of the half angle. The cosine is rebuilt from it as a positive value and w is
    // not consulted, so q must have w >= 0 or the turn comes out reversed. For (0, 0.707, 0,
    // 0.707) the ratio is 1 and the angle 1.571 about Y.
    const float r = Length(v);
    if (r == 0.0f)
        return float4{};
    // A rounding r just above 1 is a half turn, not a NaN.
    const float angle = 2.0f * math::AtanPolynomial(r / std::sqrt(std::max(0.0f, 1.0f - r * r)));
    const float k = angle / r;
    return float4{v.x * k, v.y * k, v.z * k, 0.0f};
}

void SetMotionVelocities(MotionOutput& output, const xform& delta)
{
    // deltaTime must be set before this call. At 0 there is no rate to express, so the step is
    // dropped instead of divided by zero.
    if (output.deltaTime == 0.0f)
    {
        output.velocity = float4{};
        output.angularVelocity = float4{};
        return;
    }
    const float rcp = 1.0f / output.deltaTime;
    output.velocity = float4{delta.t.x * rcp, delta.t.y * rcp, delta.t.z * rcp, 0.0f};
    const float4 rotation = RotationVector(delta.q);
    output.angularVelocity = float4{rotation.x * rcp, rotation.y * rcp, rotation.z * rcp, 0.0f};
}

float4 GetMotionDisplacement(const MotionOutput& output)
{
    const float dt = output.deltaTime;
    return float4{output.velocity.x * dt, output.velocity.y * dt, output.velocity.z * dt, output.velocity.w * dt};
}

float4 GetMotionRotation(const MotionOutput& output)
{
    const float dt = output.deltaTime;
    const float3 v{output.angularVelocity.x * dt, output.angularVelocity.y * dt, output.angularVelocity.z * dt, 0.0f};
    const float a = Length(v);
    if (a == 0.0f)
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    const float4 half{0.5f * a, 0.0f, 0.0f, 0.0f};
    // Reverses RotationVector: the vector's length is the angle, and dividing the sine by it also
    // normalizes the axis. A zero length has returned above, so the division is defined.
    const float k = math::Sin(half).x / a;
    return float4{v.x * k, v.y * k, v.z * k, math::Cos(half).x};
}

float ClipMotionDeltaTime(const ClipMuscleConstant& clip, const ClipMotionInput& input)
{
    if (input.speed == 0.0f)
        return 0.0f;
    // The sign comes from the direction of the normalized time alone. From 0.25 to 0.5 in a 2
    // second clip at speed -2 this is 0.25 * 2 / 2 = 0.25 seconds.
    return (input.normalizedTime - input.previousNormalizedTime) * (clip.m_StopTime - clip.m_StartTime) / std::fabs(input.speed);
}

// 1 reset, 2 cycle times, 3 body and feet, 4 motion transforms (motion curves, or the body's),
// 5 body relative to motion, 6 loop blend, then the feet onto the body, 7 delta across cycles,
// 8 delta rotation from its ratios, 9 mirror, 10 delta time and velocities, 11 body, 12 start-relative
// transforms, 13 foot deltas and speeds.
void EvaluateRootMotion(const ClipMuscleConstant& clip, const ClipMotionInput& input, const ClipOutput& previous,
                        const ClipOutput& current, MotionOutput& output, bool isHuman)
{
    ResetMotionOutput(output);
    const bool motionCurves = HasMotionCurves(clip);
    // A non-human clip with neither kind of curve has nothing to evaluate, and the caller gets the
    // reset record.
    if (!motionCurves && !isHuman && !HasBodyCurves(clip))
        return;

    const CycleTime times[2] = {ComputeCycleTime(clip, input, input.previousNormalizedTime),
                                ComputeCycleTime(clip, input, input.normalizedTime)};
    const float* values[2] = {previous.values, current.values};
    const uint32_t counts[2] = {ValueCount(clip, values[0]), ValueCount(clip, values[1])};
    const auto read = [&](int time, int entry) { return ReadValues(clip, values[time], counts[time], entry); };

    xform body[2], feet[2][2];
    for (int time = 0; time < 2; ++time)
    {
        body[time] = read(time, kBodyChannelEntry);
        if (isHuman)
        {
            feet[time][0] = read(time, kLeftFootGoalChannelEntry);
            feet[time][1] = read(time, kRightFootGoalChannelEntry);
        }
    }

    MotionTransforms m;
    if (motionCurves)
    {
        m.start = ReadClipStartXform(clip, kMotionChannelEntry);
        m.stop = ReadClipStopXform(clip, kMotionChannelEntry);
        m.previous = read(0, kMotionChannelEntry);
        m.current = read(1, kMotionChannelEntry);
    }
    else
    {
        m.start = ReadClipStartXform(clip, kBodyChannelEntry);
        m.stop = ReadClipStopXform(clip, kBodyChannelEntry);
        m.previous = body[0];
        m.current = body[1];
        // Adjusts all four transforms, and must finish before the body is expressed relative to
        // the motion below.
        DeriveMotionFromBody(clip, isHuman, body, feet, m, output);
    }

    const xform* motionAt[2] = {&m.previous, &m.current};
    xform bodyInMotion[2];
    for (int time = 0; time < 2; ++time)
        bodyInMotion[time] = UnscaledRelative(*motionAt[time], body[time]);

    if (clip.m_LoopTime && clip.m_LoopBlend)
    {
        const xform startOffset = UnscaledRelative(m.start, clip.m_StartX);
        const xform stopOffset = UnscaledRelative(m.stop, clip.m_StopX);
        for (int time = 0; time < 2; ++time)
            LoopBlendBody(bodyInMotion[time], startOffset, stopOffset, times[time].t);
    }
    // Up to here the feet are relative to the body. Composing them with the blended body puts them
    // in motion space and lets them follow the loop correction.
    if (isHuman)
        for (int time = 0; time < 2; ++time)
            for (xform& foot : feet[time])
                foot = math::ComposeXform(bodyInMotion[time], foot);

    xform delta;
    if (clip.m_LoopTime)
    {
        const int cycles = int(times[1].cycles - times[0].cycles);
        // The current transform is carried across the loops passed since the previous time, so the
        // delta continues over the seam instead of jumping back to the start.
        delta = math::RelativeXform(m.previous, AccumulateCycles(m.current, m.start, m.stop, cycles, input.speed));
        // Comes after the delta, which needs the current transform within its cycle. The speed of
        // 0 leaves the choice of direction to the sign of the cycle count.
        if (input.cycleAbsolute)
            m.current = AccumulateCycles(m.current, m.start, m.stop, int(times[1].cycles), 0.0f);
    }
    else if (input.normalizedTime != input.previousNormalizedTime)
        delta = math::RelativeXform(m.previous, m.current);

    RewriteDeltaRotation(clip, !motionCurves, delta);

    // Mirroring in both the clip and the input cancels out. m.previous is left as it is, because
    // its only remaining use, the delta, is already computed.
    if ((clip.m_Mirror != (input.mirror != 0)) && isHuman)
    {
        for (xform* x : {&delta, &m.current, &m.start, &m.stop, &bodyInMotion[0], &bodyInMotion[1]})
            human::MirrorXform(*x);
        for (auto& pair : feet)
        {
            // Mirroring turns a left foot into a right one, so the pair is swapped as well to keep
            // index 0 the left foot.
            std::swap(pair[0], pair[1]);
            MirrorFoot(pair[0]);
            MirrorFoot(pair[1]);
        }
    }

    output.deltaTime = ClipMotionDeltaTime(clip, input);
    SetMotionVelocities(output, delta);
    output.bodyX = bodyInMotion[1];

    // Changes only the reported transforms; delta and velocities are already fixed and do not
    // depend on this choice.
    if (input.startRelative)
    {
        output.motionX = math::RelativeXform(m.start, m.current);
        output.motionStartX = xform{};
        output.motionStopX = math::RelativeXform(m.start, m.stop);
    }
    else
    {
        output.motionX = m.current;
        output.motionStartX = m.start;
        output.motionStopX = m.stop;
    }

    if (isHuman && output.deltaTime != 0.0f)
    {
        xform* footDelta[2] = {&output.leftFootDeltaX, &output.rightFootDeltaX};
        float* speed[2] = {&output.leftFootSpeed, &output.rightFootSpeed};
        float* angularSpeed[2] = {&output.leftFootAngularSpeed, &output.rightFootAngularSpeed};
        // delta carries the current motion space into the previous one, so both placements of a
        // foot are compared in one space. A planted foot gives an identity and speed 0, even while
        // the character moves.
        for (int side = 0; side < 2; ++side)
        {
            *footDelta[side] = math::RelativeXform(feet[0][side], math::ComposeXform(delta, feet[1][side]));
            *speed[side] = Length(footDelta[side]->t) / output.deltaTime;
            *angularSpeed[side] = AngularSpeed(footDelta[side]->q, output.deltaTime);
        }
    }
}
} // namespace gaitmor
