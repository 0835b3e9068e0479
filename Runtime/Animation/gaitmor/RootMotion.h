#pragma once

#include <cstdint>

#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/gaitmor/ClipSampling.h"
#include "Runtime/Animation/gaitmor/XformKernels.h"

// How a clip moves the character as a whole between two evaluations of its playable: the motion
// transform's delta as velocities, the body relative to the motion, the clip's start, stop and current
// motion transforms and, for humanoids, the movement of both feet. Stack records, no allocation;
// called from the clip playable's evaluation job, the clip read-only.
namespace gaitmor
{
// The first entries of the channels in a muscle clip's index array, 7 values each (position, rotation).
constexpr int kMotionChannelEntry = 0;
constexpr int kBodyChannelEntry = 7;
constexpr int kLeftFootGoalChannelEntry = 14;
constexpr int kRightFootGoalChannelEntry = 21;

struct ClipMotionInput
{
    float normalizedTime = 0.0f;
    float previousNormalizedTime = 0.0f;
    float speed = 1.0f; // its sign selects reverse playback
    uint8_t mirror = 0;
    float cycleOffset = 0.0f;
    uint8_t cycleAbsolute = 0; // the current motion transform counted from cycle 0
    uint8_t startRelative = 0; // motion transforms relative to the start transform
};

struct alignas(16) MotionOutput
{
    float deltaTime = 0.0f;
    math::float4 velocity;
    math::float4 angularVelocity;
    math::xform bodyX;
    math::xform motionX;
    math::xform motionStartX;
    math::xform motionStopX;
    math::xform leftFootDeltaX;
    math::xform rightFootDeltaX;
    float leftFootSpeed = 0.0f;
    float leftFootAngularSpeed = 0.0f;
    float rightFootSpeed = 0.0f;
    float rightFootAngularSpeed = 0.0f;
    float gravityWeight = 0.0f;
    float rootXZWeight = 0.0f;
    math::xform targetX;
};

void ResetMotionOutput(MotionOutput& output);

// The value of index-array entry `entry` (0 .. 154) in values (count long), or missing when the clip
// has no curve there or the index is out of range; the delta reader takes the entry's m_Start or
// m_Stop in the clip's value deltas.
float ReadClipValue(const ClipMuscleConstant& clip, const float* values, uint32_t count, int entry, float missing);
float ReadClipDeltaValue(const ClipMuscleConstant& clip, int entry, bool stop, float missing);
// How many values of a sampled buffer the readers may index (0 without values or clip record).
uint32_t ClipOutputValueCount(const ClipMuscleConstant& clip, const ClipOutput& values);

// The transform of a 7-value channel from firstEntry: read(entry, missing) gives one value; missing
// values read 0, the rotation's w 1, and the rotation is normalised.
template <class Read>
math::xform ReadChannelXform(Read&& read, int firstEntry)
{
    constexpr int kRotationOffset = 3;
    constexpr int kRotationW = 6;
    math::xform x;
    x.t = math::float3{read(firstEntry, 0.0f), read(firstEntry + 1, 0.0f), read(firstEntry + 2, 0.0f), 0.0f};
    const int r = firstEntry + kRotationOffset;
    x.q = math::QuatNormalize(math::float4{read(r, 0.0f), read(r + 1, 0.0f), read(r + 2, 0.0f), read(firstEntry + kRotationW, 1.0f)});
    return x;
}

bool HasMotionCurves(const ClipMuscleConstant& clip);
bool HasBodyCurves(const ClipMuscleConstant& clip);

// The transform of the seven values from firstEntry of the index array; a missing or out-of-range
// value reads 0, the rotation's w 1. The start and stop readers read the clip's value deltas.
math::xform ReadClipXform(const ClipMuscleConstant& clip, const ClipOutput& values, int firstEntry);
math::xform ReadClipStartXform(const ClipMuscleConstant& clip, int firstEntry);
math::xform ReadClipStopXform(const ClipMuscleConstant& clip, int firstEntry);

// x moved by cycles whole loops of the clip (stop relative to start, or back when cycles and speed
// differ in sign).
math::xform AccumulateCycles(const math::xform& x, const math::xform& start, const math::xform& stop, int cycles, float speed);

// The rotation as axis times angle (radians). The sign of w is not looked at: a rotation with w < 0
// gives the opposite vector, so callers pass the w >= 0 form (the motion delta always has it).
math::float4 RotationVector(const math::float4& q);

void SetMotionVelocities(MotionOutput& output, const math::xform& delta);
math::float4 GetMotionDisplacement(const MotionOutput& output);
math::float4 GetMotionRotation(const MotionOutput& output);

// The graph time between the two normalized times of input, at the clip's own pace (0 at speed 0).
float ClipMotionDeltaTime(const ClipMuscleConstant& clip, const ClipMotionInput& input);

// previous and current: the clip sampled at the clip times of the two normalized times (the same
// buffer twice when only the current transforms are needed).
void EvaluateRootMotion(const ClipMuscleConstant& clip, const ClipMotionInput& input, const ClipOutput& previous,
                        const ClipOutput& current, MotionOutput& output, bool isHuman);
} // namespace gaitmor
