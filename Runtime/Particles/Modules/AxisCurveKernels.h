#pragma once

// What the modules driven by per-axis curves share in their per-step passes: particles taken in
// chunks of whole groups, their normalised ages, the three weights of a particle's stream, the curves
// evaluated per axis, and the rotation sign a particle shares with its start rotation.

#include <algorithm>
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Simd/Float4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Particles/Modules/ParticleAxisCurvesModule.h"
#include "Runtime/Particles/ParticleStorage.h"

// Particles per chunk; a multiple of the group size, small enough for the stack.
constexpr int kAxisChunkSize = 256;
// The stream constant of the rotation-direction value (the start rotation's sign draws it too).
constexpr uint32_t kRotationDirectionStream = 0xFF2BB1A4u;

// One chunk of particles [begin, begin + count): the inputs and values of up to three curves. Lanes
// past `count` up to `padded` repeat the last particle, so batch evaluation reads whole groups.
struct AxisChunk
{
    int begin = 0;
    int count = 0;
    int padded = 0;
    float t[kAxisChunkSize];
    float r[3][kAxisChunkSize];
    float value[3][kAxisChunkSize];

    void Reset(int chunkBegin, int chunkCount);
    // t = age percent / 100.
    void FillNormalizedAges(const ParticleStorage& particles);
    // The first `axes` draws of each particle's stream seeded with its seed + `salt`, axis by axis.
    void FillStreamWeights(const ParticleStorage& particles, uint32_t salt, int axes);
    // value[axis] = curves[axis](t, r[axis]) for every axis with a curve (null curves are skipped).
    void EvaluateCurves(const MinMaxCurve* const curves[3]);
    // value = m · value for every particle of the chunk.
    void ConvertValues(const Matrix3x3f& m);
};

// The time step of the particle `offset` places after the first of a range (groups of four lanes).
inline float LaneStep(const float steps[4], int offset)
{
    return steps[offset & (kParticleGroupSize - 1)];
}

inline void FillRange(float* channel, int first, int end, float value)
{
    std::fill(channel + first, channel + end, value);
}

// channel[first, end) += values[0, end - first), four lanes at a time.
inline void AddRange(float* channel, const float* values, int first, int end)
{
    using F = Float4Native;
    const int count = end - first;
    int k = 0;
    for (; k + kParticleGroupSize <= count; k += kParticleGroupSize)
        F::Store(channel + first + k, F::Add(F::Load(channel + first + k), F::Load(values + k)));
    for (; k < count; ++k)
        channel[first + k] += values[k];
}

// x, y, z [first, end) += v · the lane's step (steps run in groups of four from `first`).
inline void AddLaneSteppedVector(float* x, float* y, float* z, int first, int end, const Vector3f& v, const float steps[4])
{
    using F = Float4Native;
    const F::V step = F::Load(steps);
    float* const channels[3] = {x, y, z};
    for (int axis = 0; axis < 3; ++axis)
    {
        float* channel = channels[axis];
        const F::V d = F::Mul(F::Splat(v[axis]), step);
        int i = first;
        for (; i + kParticleGroupSize <= end; i += kParticleGroupSize)
            F::Store(channel + i, F::Add(F::Load(channel + i), d));
        for (; i < end; ++i)
            channel[i] += v[axis] * LaneStep(steps, i - first);
    }
}

// channels[i] += v, one particle's three channels.
inline void AddToParticle(dynamic_array<float>& x, dynamic_array<float>& y, dynamic_array<float>& z, size_t i, const Vector3f& v)
{
    x[i] += v.x;
    y[i] += v.y;
    z[i] += v.z;
}

// Per axis the range of the curve's integral (or double integral) over the normalised lifetime, 0
// included, times `scale`; with `convert` the box's corners carried through the 3x3 of `matrix`.
void AxisIntegralBounds(const MinMaxCurve* const curves[3], bool doubleIntegral, float scale, bool convert, const Matrix4x4f& matrix,
                        Vector3f& min, Vector3f& max);

// True when every curve given (null ones skipped) is in constant mode.
bool AllConstant(const MinMaxCurve* const curves[3]);

// True when any of the curves (null ones skipped) reads a random value.
bool AnyUsesRandomValue(const MinMaxCurve* const curves[3]);

// +1 when the particle's rotation-direction draw lies above the threshold, else -1.
float RotationDirectionSign(uint32_t seed, float threshold);

// The rotation modules' pass over particles [first, end): angularVelocity += g·curve(t, r) per driven
// axis, g the particle's rotation sign, r the first draw of its stream seeded with seed + `salt`, and
// t what `fillTimes(chunk)` writes into each chunk's times. Without separate axes only z turns.
template <class FillTimes>
void AddAngularVelocities(const ParticleAxisCurvesModule& module, ParticleStorage& particles, uint32_t salt, const float threshold[4],
                          int first, int end, FillTimes&& fillTimes)
{
    const bool separate = module.separateAxes && particles.rotation3D;
    const MinMaxCurve* curves[3] = {separate ? &module.x : nullptr, separate ? &module.y : nullptr, &module.z};
    dynamic_array<float>* const velocities[3] = {&particles.angularVelocityX, &particles.angularVelocityY, &particles.angularVelocityZ};
    if (AllConstant(curves))
    {
        // No curve time to find: each particle adds its sign times the scalars.
        for (int i = first; i < end; ++i)
        {
            const size_t at = static_cast<size_t>(i);
            const float sign = RotationDirectionSign(particles.randomSeed[at], threshold[(i - first) & (kParticleGroupSize - 1)]);
            for (int axis = separate ? 0 : 2; axis < 3; ++axis)
                (*velocities[axis])[at] += sign * curves[axis]->scalar;
        }
        return;
    }
    const bool drawStream = AnyUsesRandomValue(curves);
    AxisChunk chunk;
    for (int begin = first; begin < end; begin += kAxisChunkSize)
    {
        chunk.Reset(begin, std::min(kAxisChunkSize, end - begin));
        fillTimes(chunk);
        if (drawStream)
        {
            // One weight serves every axis.
            chunk.FillStreamWeights(particles, salt, 1);
            std::copy(chunk.r[0], chunk.r[0] + chunk.padded, chunk.r[1]);
            std::copy(chunk.r[0], chunk.r[0] + chunk.padded, chunk.r[2]);
        }
        chunk.EvaluateCurves(curves);
        for (int k = 0; k < chunk.count; ++k)
        {
            const size_t i = static_cast<size_t>(begin + k);
            const float sign = RotationDirectionSign(particles.randomSeed[i], threshold[(begin + k - first) & (kParticleGroupSize - 1)]);
            for (int axis = separate ? 0 : 2; axis < 3; ++axis)
                (*velocities[axis])[i] += sign * chunk.value[axis][k];
        }
    }
}

// Every particle of the storage in chunks, with its normalised age and the three weights of its
// stream seeded with seed + `salt` (0 when no curve reads them), for the closed forms since birth.
template <class VisitChunk>
void ForEachChunkSinceBirth(const ParticleStorage& particles, const MinMaxCurve* const curves[3], uint32_t salt, VisitChunk&& visit)
{
    const int count = particles.Count();
    const bool drawStream = AnyUsesRandomValue(curves);
    AxisChunk chunk;
    for (int begin = 0; begin < count; begin += kAxisChunkSize)
    {
        chunk.Reset(begin, std::min(kAxisChunkSize, count - begin));
        chunk.FillNormalizedAges(particles);
        if (drawStream)
            chunk.FillStreamWeights(particles, salt, 3);
        else
            for (int axis = 0; axis < 3; ++axis)
                std::fill(chunk.r[axis], chunk.r[axis] + chunk.padded, 0.0f);
        visit(chunk);
    }
}
