#pragma once

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Curves/AnimationCurve.h"
#include "Runtime/Meshes/PackedBitVector.h"

// A rotation curve with its path, as animation clips keep them in memory. Stored as "curve" then
// "path" (aligned after).
struct QuaternionCurve
{
    core::string path;
    AnimationCurveQuaternion curve;

    static const char* GetTypeString() { return "QuaternionCurve"; }
    static constexpr bool kReadsAsPlainStream = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A rotation curve in bit-packed form: key times as steps of 1/100 s, one 32-bit quaternion per key,
// slopes in 6 bits (in-slopes only when every key's in- and out-slope agree). The animation clip's
// loading and compression call these; the decoder stays within every stream, whatever they hold.
struct CompressedAnimationCurve
{
    core::string m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Key times t become truncate((t - m) * 100) with m the smallest time but never above 0, stored
    // as steps from the previous key.
    static void EncodeTimes(CompressedAnimationCurve& compressed, const AnimationCurveQuaternion& curve);
    // The curve gets one key per step, at most keyLimit, at (sum of steps) * 0.01; the offset m is not
    // restored.
    static void DecodeTimes(const CompressedAnimationCurve& compressed, AnimationCurveQuaternion& curve, size_t keyLimit);
    // A record whose counts disagree (never written so, only corrupt) decodes to no more keys than
    // it holds rotations for, and never reads slopes it lacks.
    static void CompressQuaternionCurve(CompressedAnimationCurve& compressed, const QuaternionCurve& curve);
    static void DecompressQuaternionCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& curve);
};
