/*
 * Combines the root motion of several inputs into one MotionOutput. A mixer calls
 * ClearMotionAccumulator, then AddMotionOutput for each weighted input, then NormalizeMotionOutput
 * with the sum of those weights; a layer is put over a finished result with BlendMotionOutput,
 * which becomes CopyMotionOutput at full weight. Every operation but the clear asks PartsOf which
 * groups to touch, so one accumulation needs the same flags and mask from the first add to the
 * normalisation.
 */
#include "Runtime/Animation/gaitmor/MotionOutputBlend.h"

#include <algorithm>
#include <array>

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

// What of a motion output an operation touches.
struct MotionParts
{
    bool core;
    // Ends the humanoid half of each operation early when false, and is the sole condition for the
    // root XZ weight.
    bool human;
    bool target;
    bool leftFoot;
    bool rightFoot;
};

// For a humanoid without rootMotion and with the root bit clear, core and target are off, yet the
// feet whose bits are set and the root XZ weight still take part. Without isHuman only core can be
// set.
MotionParts PartsOf(bool rootMotion, bool isHuman, const HumanPoseMask& mask)
{
    const bool root = human::MaskHasBit(mask, human::kMaskRootBit);
    return MotionParts{rootMotion || (isHuman && root), isHuman, isHuman && root, isHuman && human::MaskHasLeftFootGoal(mask),
                       isHuman && human::MaskHasRightFootGoal(mask)};
}

constexpr int kCoreTransformCount = 4;

// The four core transforms, const or not with the record.
template <class Record>
auto CoreTransforms(Record& output)
{
    return std::array<decltype(&output.bodyX), kCoreTransformCount>{&output.bodyX, &output.motionX, &output.motionStartX, &output.motionStopX};
}

// Foot speeds are never averaged: the fastest input wins.
void KeepFaster(float& speed, float& angularSpeed, float otherSpeed, float otherAngularSpeed)
{
    speed = std::max(speed, otherSpeed);
    angularSpeed = std::max(angularSpeed, otherAngularSpeed);
}

// q and -q are the same rotation but would cancel in a sum, so the input is first flipped to the
// accumulated side. The sum is left unnormalised for NormalizeMotionOutput, and scale is not
// accumulated.
void AddXform(xform& out, const xform& in, float w)
{
    out.t = math::Add(out.t, math::Scaled(in.t, w));
    out.q = math::Add(out.q, math::Scaled(math::ShorterArc(in.q, out.q), w));
}

// A normalised linear blend, with the sign matched before the lerp so that the rotation takes the
// short way. Unlike AddXform it blends scale too.
void BlendXform(xform& out, const xform& layer, float w)
{
    out.t = math::Lerp(out.t, layer.t, w);
    out.s = math::Lerp(out.s, layer.s, w);
    out.q = math::QuatNormalize(math::Lerp(out.q, math::ShorterArc(layer.q, out.q), w));
}

// Adding to w alone mixes in identity. A half turn about x added at weight 0.25 leaves (0.25, 0,
// 0, 0); with 0.75 missing it becomes (0.25, 0, 0, 0.75), normalised to about (0.316, 0, 0,
// 0.949).
void TopUpRotation(xform& x, float missing)
{
    x.q = math::QuatNormalize(math::Add(x.q, float4{0.0f, 0.0f, 0.0f, missing}));
}

float Lerp(float a, float b, float w)
{
    return a + w * (b - a);
}
} // namespace

void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool rootMotion, bool isHuman, const HumanPoseMask& mask)
{
    const MotionParts parts = PartsOf(rootMotion, isHuman, mask);
    if (parts.core)
    {
        destination.velocity = source.velocity;
        destination.angularVelocity = source.angularVelocity;
        destination.gravityWeight = source.gravityWeight;
        const auto from = CoreTransforms(source);
        const auto to = CoreTransforms(destination);
        for (int i = 0; i < kCoreTransformCount; ++i)
            *to[i] = *from[i];
    }
    if (!parts.human)
        return;
    if (parts.target)
        destination.targetX = source.targetX;
    if (parts.leftFoot)
    {
        destination.leftFootDeltaX = source.leftFootDeltaX;
        destination.leftFootSpeed = source.leftFootSpeed;
        destination.leftFootAngularSpeed = source.leftFootAngularSpeed;
    }
    if (parts.rightFoot)
    {
        destination.rightFootDeltaX = source.rightFootDeltaX;
        destination.rightFootSpeed = source.rightFootSpeed;
        destination.rightFootAngularSpeed = source.rightFootAngularSpeed;
    }
    destination.rootXZWeight = source.rootXZWeight;
}

void ClearMotionAccumulator(MotionOutput& output)
{
    output.velocity = float4{};
    output.angularVelocity = float4{};
    output.gravityWeight = 0.0f;
    output.rootXZWeight = 0.0f;
    output.leftFootSpeed = output.leftFootAngularSpeed = 0.0f;
    output.rightFootSpeed = output.rightFootAngularSpeed = 0.0f;
    // The quaternion starts at zero, not identity, since an identity start would count as an extra
    // input of weight 1. The scales start at 1 because the adds leave them alone.
    const xform cleared{float3{}, float4{}, float3{1.0f, 1.0f, 1.0f, 1.0f}};
    for (xform* x : CoreTransforms(output))
        *x = cleared;
    output.leftFootDeltaX = output.rightFootDeltaX = output.targetX = cleared;
}

void AddMotionOutput(MotionOutput& output, const MotionOutput& input, bool rootMotion, bool isHuman, const HumanPoseMask& mask, float weight)
{
    const MotionParts parts = PartsOf(rootMotion, isHuman, mask);
    if (parts.core)
    {
        output.velocity = math::Add(output.velocity, math::Scaled(input.velocity, weight));
        output.angularVelocity = math::Add(output.angularVelocity, math::Scaled(input.angularVelocity, weight));
        output.gravityWeight += weight * input.gravityWeight;
        const auto from = CoreTransforms(input);
        const auto to = CoreTransforms(output);
        for (int i = 0; i < kCoreTransformCount; ++i)
            AddXform(*to[i], *from[i], weight);
    }
    if (!parts.human)
        return;
    if (parts.target)
        AddXform(output.targetX, input.targetX, weight);
    if (parts.leftFoot)
    {
        AddXform(output.leftFootDeltaX, input.leftFootDeltaX, weight);
        // The weight plays no part here: an input at weight 0.1 with speed 4 still raises the
        // result to at least 4.
        KeepFaster(output.leftFootSpeed, output.leftFootAngularSpeed, input.leftFootSpeed, input.leftFootAngularSpeed);
    }
    if (parts.rightFoot)
    {
        AddXform(output.rightFootDeltaX, input.rightFootDeltaX, weight);
        KeepFaster(output.rightFootSpeed, output.rightFootAngularSpeed, input.rightFootSpeed, input.rightFootAngularSpeed);
    }
    output.rootXZWeight += weight * input.rootXZWeight;
}

void NormalizeMotionOutput(MotionOutput& output, bool rootMotion, bool isHuman, const HumanPoseMask& mask, const float* weightSum)
{
    const MotionParts parts = PartsOf(rootMotion, isHuman, mask);
    const float sum = *weightSum;
    // Weights summing to 0.25 leave 0.75 to fill with identity; a sum of 1 or more leaves nothing,
    // and the top-up then only normalises.
    const float missing = std::clamp(1.0f - sum, 0.0f, 1.0f);
    if (parts.core)
    {
        // With no weight at all the cleared zero stays, avoiding a division by zero. Two inputs at
        // weight 0.25, both with gravity weight 1, add up to 0.5, and 0.5 / 0.5 restores 1.
        if (sum > 0.0f)
            output.gravityWeight /= sum;
        for (xform* x : CoreTransforms(output))
            TopUpRotation(*x, missing);
    }
    if (!parts.human)
        return;
    if (parts.target)
        TopUpRotation(output.targetX, missing);
    if (parts.leftFoot)
        TopUpRotation(output.leftFootDeltaX, missing);
    if (parts.rightFoot)
        TopUpRotation(output.rightFootDeltaX, missing);
    if (sum > 0.0f)
        output.rootXZWeight /= sum;
}

void BlendMotionOutput(MotionOutput& output, const MotionOutput& layer, bool rootMotion, bool isHuman, const HumanPoseMask& mask, float weight)
{
    // More than a shortcut: the copy replaces the foot speeds with the layer's, while the path
    // below keeps the larger of the two. It also stops weights above 1 from extrapolating.
    if (weight >= 1.0f)
    {
        CopyMotionOutput(output, layer, rootMotion, isHuman, mask);
        return;
    }
    const MotionParts parts = PartsOf(rootMotion, isHuman, mask);
    if (parts.core)
    {
        output.velocity = math::Lerp(output.velocity, layer.velocity, weight);
        output.angularVelocity = math::Lerp(output.angularVelocity, layer.angularVelocity, weight);
        // From 0.2 towards 1 at weight 0.25 this gives 0.2 + 0.25 * 0.8 = 0.4.
        output.gravityWeight = Lerp(output.gravityWeight, layer.gravityWeight, weight);
        const auto from = CoreTransforms(layer);
        const auto to = CoreTransforms(output);
        for (int i = 0; i < kCoreTransformCount; ++i)
            BlendXform(*to[i], *from[i], weight);
    }
    if (!parts.human)
        return;
    if (parts.target)
        BlendXform(output.targetX, layer.targetX, weight);
    if (parts.leftFoot)
    {
        BlendXform(output.leftFootDeltaX, layer.leftFootDeltaX, weight);
        KeepFaster(output.leftFootSpeed, output.leftFootAngularSpeed, layer.leftFootSpeed, layer.leftFootAngularSpeed);
    }
    if (parts.rightFoot)
    {
        BlendXform(output.rightFootDeltaX, layer.rightFootDeltaX, weight);
        KeepFaster(output.rightFootSpeed, output.rightFootAngularSpeed, layer.rightFootSpeed, layer.rightFootAngularSpeed);
    }
    // Blended for every humanoid, whichever mask bits are set.
    output.rootXZWeight = Lerp(output.rootXZWeight, layer.rootXZWeight, weight);
}
} // namespace gaitmor
